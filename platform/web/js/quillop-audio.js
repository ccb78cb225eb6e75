// Runs inside quillop.js: the sound's way from the game to the speakers.
//
// The game mixes each frame's 800 samples at the frame's end (the same mix a
// headless run writes with --audio-out) and hands them here. They are queued
// on the browser's audio thread, in an AudioWorklet, which plays them at the
// device's pace: when the page's thread is late, the sound waits for the
// next buffer (a moment of silence) instead of losing one or playing one
// twice, as a script processor on the page's thread did. Where there is no
// AudioWorklet (a page not served from a secure origin), the same queue is
// played by a script processor on the page's thread.
'use strict';

if (typeof window == 'object') {
  (function () {
    // Held before playing starts, and again after the queue ran dry: two
    // game frames. A frame's buffer comes every 16.7 ms, so the queue runs
    // between one and two frames deep and a frame late still finds sound.
    var kChunk = 800;
    var kTarget = 2 * kChunk;

    // The queue the audio thread plays from. Its source is also the
    // worklet's (MixQueue.toString()), so both ways play alike.
    function MixQueue(target, chunk, rate) {
      this.target = target;
      this.chunk = chunk;
      this.rate = rate;
      this.chunks = [];
      this.head = 0;
      this.queued = 0;
      this.priming = true;
      this.lowest = Infinity;
      this.windowLeft = rate;
      this.underruns = 0;
      this.trimmed = 0;
      this.played = 0;
      this.push = function (c) {
        this.chunks.push(c);
        this.queued += c.left.length;
      };
      this.clear = function () {
        this.chunks = [];
        this.head = 0;
        this.queued = 0;
        this.priming = true;
        this.lowest = Infinity;
      };
      this.stats = function () {
        return { underruns: this.underruns, trimmed: this.trimmed, played: this.played, queued: this.queued };
      };
      this.fill = function (left, right) {
        var n = left.length;
        var i = 0;
        if (this.priming) {
          if (this.queued < this.target) {
            left.fill(0);
            right.fill(0);
            return;
          }
          this.priming = false;
        }
        while (i < n && this.chunks.length) {
          var c = this.chunks[0];
          var take = Math.min(n - i, c.left.length - this.head);
          left.set(c.left.subarray(this.head, this.head + take), i);
          right.set(c.right.subarray(this.head, this.head + take), i);
          i += take;
          this.head += take;
          this.queued -= take;
          if (this.head == c.left.length) {
            this.chunks.shift();
            this.head = 0;
            this.played++;
          }
        }
        if (i < n) {
          left.fill(0, i);
          right.fill(0, i);
          this.underruns++;
          this.priming = true;
          this.lowest = Infinity;
          this.windowLeft = this.rate;
          return;
        }
        // Just before a buffer arrives the queue is normally a buffer short
        // of its target, or a few buffers more where the page's frames come
        // in bursts (a slow GPU). A second whose lowest point stays over
        // four buffers above that holds a backlog: a long stall the game
        // caught up on, which would delay every sound after it for good.
        // Only then do buffers go, down to the usual depth.
        this.lowest = Math.min(this.lowest, this.queued);
        this.windowLeft -= n;
        if (this.windowLeft > 0) return;
        var extra = this.lowest - (this.target - this.chunk);
        if (extra < 4 * this.chunk) extra = 0;
        while (extra >= this.chunk && this.chunks.length > 1) {
          var gone = this.chunks.splice(1, 1)[0];
          this.queued -= gone.left.length;
          extra -= gone.left.length;
          this.trimmed++;
        }
        this.lowest = Infinity;
        this.windowLeft = this.rate;
      };
    }

    function workletSource() {
      return MixQueue.toString() + '\n' +
        'class QuillopMix extends AudioWorkletProcessor {\n' +
        '  constructor(options) {\n' +
        '    super();\n' +
        '    const o = options.processorOptions;\n' +
        '    this.queue = new MixQueue(o.target, o.chunk, sampleRate);\n' +
        '    this.port.onmessage = (e) => {\n' +
        '      if (e.data === "clear") this.queue.clear();\n' +
        '      else if (e.data === "stats") this.port.postMessage(this.queue.stats());\n' +
        '      else this.queue.push(e.data);\n' +
        '    };\n' +
        '  }\n' +
        '  process(inputs, outputs) {\n' +
        '    const out = outputs[0];\n' +
        '    this.queue.fill(out[0], out[1]);\n' +
        '    return true;\n' +
        '  }\n' +
        '}\n' +
        'registerProcessor("quillop-mix", QuillopMix);\n';
    }

    var audio = null;
    var ignore = function () {};

    function onPageThread(state) {
      var queue = new MixQueue(kTarget + kChunk, kChunk, state.context.sampleRate);
      var node = state.context.createScriptProcessor(1024, 0, 2);
      node.onaudioprocess = function (event) {
        queue.fill(event.outputBuffer.getChannelData(0), event.outputBuffer.getChannelData(1));
      };
      node.connect(state.context.destination);
      state.node = node;
      state.send = function (message) {
        if (message === 'clear') queue.clear();
        else queue.push(message);
      };
      state.stats = function () { return Promise.resolve(queue.stats()); };
    }

    function onAudioThread(state) {
      var url = URL.createObjectURL(new Blob([workletSource()], { type: 'application/javascript' }));
      return state.context.audioWorklet.addModule(url).then(function () {
        URL.revokeObjectURL(url);
        if (audio !== state) return;
        var node = new AudioWorkletNode(state.context, 'quillop-mix', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
          processorOptions: { target: kTarget, chunk: kChunk },
        });
        node.connect(state.context.destination);
        state.node = node;
        state.send = function (message, transfer) { node.port.postMessage(message, transfer || []); };
        state.stats = function () {
          return new Promise(function (resolve) {
            node.port.onmessage = function (e) { resolve(e.data); };
            node.port.postMessage('stats');
          });
        };
      });
    }

    // 1: open, 0: no Web Audio, -1: not at `rate`.
    Module.quillopAudioOpen = function (rate) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return 0;
      var context;
      try {
        context = new Context({ sampleRate: rate, latencyHint: 'interactive' });
      } catch (e) {
        return 0;
      }
      if (context.sampleRate != rate) {
        context.close();
        return -1;
      }
      var state = { context: context, node: null, send: null, stats: null, frame: 0, hidden: false,
                    wasRunning: false };
      audio = state;
      Module.quillopAudio = state;
      if (context.audioWorklet && typeof AudioWorkletNode == 'function') {
        onAudioThread(state).catch(function (e) {
          if (audio !== state) return;
          console.warn('quillop: the sound plays from the page\'s thread (' + (e && e.message || e) + ')');
          onPageThread(state);
        });
      } else {
        onPageThread(state);
      }
      return 1;
    };

    Module.quillopAudioClose = function () {
      if (!audio) return;
      if (audio.node) audio.node.disconnect();
      audio.context.close().catch(ignore);
      audio = null;
      Module.quillopAudio = null;
    };

    Module.quillopAudioTarget = function () { return kTarget; };

    // A frame's mix, interleaved in the heap. Frames nobody can hear (before
    // the first touch, while hidden) are dropped, but still counted, so a
    // buffer's `frame` is the game frame that made it.
    Module.quillopAudioSubmit = function (pointer, frames) {
      if (!audio) return;
      var frame = audio.frame++;
      if (!audio.send || audio.hidden || audio.context.state != 'running') return;
      var left = new Float32Array(frames);
      var right = new Float32Array(frames);
      var base = pointer >> 2;
      for (var i = 0; i < frames; i++) {
        left[i] = HEAPF32[base + 2 * i];
        right[i] = HEAPF32[base + 2 * i + 1];
      }
      audio.send({ frame: frame, left: left, right: right }, [left.buffer, right.buffer]);
    };

    Module.quillopAudioResume = function () {
      if (!audio || audio.hidden) return;
      var state = audio.context.state;
      if (state != 'running' && state != 'closed') audio.context.resume().catch(ignore);
    };

    // Hidden, the context stops (a phone's battery, and nothing to hear: the
    // game pauses) and what was queued goes; shown, it plays again if it did.
    Module.quillopAudioVisible = function (visible) {
      if (!audio || audio.hidden == !visible) return;
      var context = audio.context;
      audio.hidden = !visible;
      if (!visible) {
        audio.wasRunning = context.state == 'running';
        if (audio.send) audio.send('clear');
        if (context.state == 'running') context.suspend().catch(ignore);
      } else if (audio.wasRunning) {
        context.resume().catch(ignore);
      }
    };
  })();
}
