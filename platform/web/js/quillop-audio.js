// Runs inside quillop.js: the sound's way from the game to the speakers.
//
// The game mixes each step's 800 samples as the step ends (the same mix a
// headless run writes with --audio-out) and hands them here at once. They
// are queued on the browser's audio thread, in an AudioWorklet, which plays
// them at the device's pace: when the page's thread is late, the sound waits
// for the next buffer (a moment of silence) instead of losing one or playing
// one twice, as a script processor on the page's thread did. Where there is
// no AudioWorklet (a page not served from a secure origin), the same queue
// is played by a script processor on the page's thread.
'use strict';

if (typeof window == 'object') {
  (function () {
    // The queue's depth adapts to the page, as a jitter buffer does. It
    // starts at one buffer: a steady page hands each over in time and every
    // sound is heard as soon as it can be. A frame late enough to run the
    // queue dry (a moment of silence, a click the player hears) deepens it by
    // a buffer, so the next late frame finds a buffer to spare; a calm
    // stretch takes a buffer back, so a page that was bursty for a while does
    // not stay late for good. Three buffers (50 ms) at most: deeper, the
    // sound would lag what it goes with more than a click is worth, and a
    // game slower than the device runs dry however deep the queue.
    var kChunk = 800;
    var kLeast = kChunk;
    var kMost = 3 * kChunk;
    var kCalmSeconds = 4;
    // The device's buffer, in frames: one render quantum asks for the
    // smallest the browser and the device allow (a phone's browser keeps to
    // its own least). "interactive" alone gave 42 ms in headless Chromium,
    // this 11 ms.
    var kDeviceFrames = 128;

    // The queue the audio thread plays from. Its source is also the
    // worklet's (MixQueue.toString()), so both ways play alike. `least` and
    // `most` bound its depth, in samples; `calm`, in samples, is how long it
    // must play without running dry before it gives a buffer back.
    //
    // A buffer is never dropped. After a stall the game catches up in one
    // burst, and without more the sound would stay late by that burst for
    // good: the page hands over a step's worth a step, as fast as the
    // device plays it. So the queue watches its lowest point over a quarter
    // of a second (several of a slow GPU's bursts). Played at its depth, the
    // queue's lowest is a buffer under it (just before the next arrives);
    // one whose lowest stayed a whole buffer or more above that holds a
    // backlog: it asks the game (`onLate`, in whole steps) to let that time
    // go, as if the stall had lasted longer. The depth is its margin: the
    // queue drains to it, not to empty, by itself, every sample played,
    // none twice. A buffer of depth given back goes the same way.
    // The bursts of a slow GPU, the queue nearly dry before each, never ask.
    function MixQueue(least, most, calm, chunk, rate, onLate) {
      this.least = least;
      this.most = most;
      this.target = least;
      this.calm = calm;
      this.calmLeft = calm;
      this.calmLowest = Infinity;
      this.chunk = chunk;
      this.window = rate / 4;
      this.onLate = onLate;
      this.chunks = [];
      this.head = 0;
      this.queued = 0;
      this.priming = true;
      this.lowest = Infinity;
      this.windowLeft = this.window;
      this.underruns = 0;
      this.played = 0;
      this.deepest = 0;
      this.letGo = 0;
      this.grown = 0;
      this.shrunk = 0;
      this.push = function (c) {
        this.chunks.push(c);
        this.queued += c.left.length;
        this.deepest = Math.max(this.deepest, this.queued);
      };
      this.clear = function () {
        this.chunks = [];
        this.head = 0;
        this.queued = 0;
        this.priming = true;
        this.lowest = Infinity;
        this.windowLeft = this.window;
        this.calmLeft = this.calm;
        this.calmLowest = Infinity;
      };
      this.stats = function () {
        return { underruns: this.underruns, played: this.played, queued: this.queued, deepest: this.deepest,
                 letGo: this.letGo, target: this.target, grown: this.grown, shrunk: this.shrunk };
      };
      this.fill = function (left, right) {
        var n = left.length;
        var i = 0;
        if (this.priming && this.queued >= this.target) this.priming = false;
        while (!this.priming && i < n && this.chunks.length) {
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
          if (!this.priming) {
            this.underruns++;
            this.calmLeft = this.calm;
            this.calmLowest = Infinity;
            if (this.target < this.most) {
              this.target = Math.min(this.most, this.target + this.chunk);
              this.grown++;
            }
          }
          this.priming = true;
        }
        this.lowest = Math.min(this.lowest, this.priming ? 0 : this.queued);
        this.calmLeft -= n;
        this.windowLeft -= n;
        if (this.windowLeft > 0) return;
        this.calmLowest = Math.min(this.calmLowest, this.lowest);
        if (this.calmLeft <= 0) {
          // A buffer of depth goes back only where the stretch shows the
          // queue would have played through it a buffer shallower: on a
          // steady page whose frames land just after the device needs them,
          // one buffer is not quite enough, and giving the second back on a
          // timer alone would bring the silence back every stretch.
          if (this.target > this.least && this.calmLowest >= this.chunk) {
            this.target -= this.chunk;
            this.shrunk++;
          }
          this.calmLeft = this.calm;
          this.calmLowest = Infinity;
        }
        // Played at its depth, the queue's lowest is a buffer under it, give
        // or take half the device's quantum (800 is no multiple of it); what
        // stands above that, a buffer of depth given back too, is let go.
        var steps = Math.floor((this.lowest - this.target + this.chunk + n / 2) / this.chunk);
        if (steps > 0) {
          this.letGo += steps;
          this.onLate(steps);
        }
        this.lowest = Infinity;
        this.windowLeft = this.window;
      };
    }

    function workletSource() {
      return MixQueue.toString() + '\n' +
        'class QuillopMix extends AudioWorkletProcessor {\n' +
        '  constructor(options) {\n' +
        '    super();\n' +
        '    const o = options.processorOptions;\n' +
        '    this.queue = new MixQueue(o.least, o.most, o.calm * sampleRate, o.chunk, sampleRate,\n' +
        '                              (steps) => this.port.postMessage({ late: steps }));\n' +
        '    this.port.onmessage = (e) => {\n' +
        '      if (e.data === "clear") this.queue.clear();\n' +
        '      else if (e.data === "stats") this.port.postMessage({ stats: this.queue.stats() });\n' +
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
      // The page's thread runs the script processor between its own frames,
      // so its queue holds two buffers more.
      var rate = state.context.sampleRate;
      var queue = new MixQueue(3 * kChunk, 5 * kChunk, kCalmSeconds * rate, kChunk, rate,
                               function (steps) { state.late += steps; });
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
          processorOptions: { least: kLeast, most: kMost, calm: kCalmSeconds, chunk: kChunk },
        });
        node.connect(state.context.destination);
        state.node = node;
        state.send = function (message, transfer) { node.port.postMessage(message, transfer || []); };
        var asked = [];
        node.port.onmessage = function (e) {
          if (e.data.late) state.late += e.data.late;
          else if (e.data.stats && asked.length) asked.shift()(e.data.stats);
        };
        state.stats = function () {
          return new Promise(function (resolve) {
            asked.push(resolve);
            node.port.postMessage('stats');
          });
        };
      });
    }

    // 1: open, 0: no Web Audio, -1: not at `rate`.
    Module.quillopAudioOpen = function (rate) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return 0;
      var context = null;
      // A browser that takes no number for the hint still takes the word.
      [kDeviceFrames / rate, 'interactive'].some(function (hint) {
        try {
          context = new Context({ sampleRate: rate, latencyHint: hint });
        } catch (e) {
          context = null;
        }
        return context;
      });
      if (!context) return 0;
      if (context.sampleRate != rate) {
        context.close();
        return -1;
      }
      var state = { context: context, node: null, send: null, stats: null, frame: 0, hidden: false,
                    wasRunning: false, late: 0, letGoTotal: 0 };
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

    // The depth the queue starts at.
    Module.quillopAudioTarget = function () { return kLeast; };
    // The queue alone, for tests/web/audio-queue.test.mjs.
    Module.quillopAudioQueue = function (onLate) {
      return new MixQueue(kLeast, kMost, kCalmSeconds * 48000, kChunk, 48000, onLate);
    };

    // The steps the game is asked to let go, since it last asked.
    Module.quillopAudioTakeLate = function () {
      if (!audio) return 0;
      var steps = audio.late;
      audio.late = 0;
      audio.letGoTotal += steps;
      return steps;
    };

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
        audio.late = 0;
        if (audio.send) audio.send('clear');
        if (context.state == 'running') context.suspend().catch(ignore);
      } else if (audio.wasRunning) {
        context.resume().catch(ignore);
      }
    };
  })();
}
