#!/usr/bin/env node
// The browser game's sound on a slow phone: the demo with the CPU slowed
// over CDP, every buffer the game mixed heard once (none lost, none twice),
// and the time from the game step that made a buffer to its first sample at
// the speakers. bench/web.mjs runs it (f5) at 6x and 1x; on its own:
//   bench/web-sound.mjs [--cpu N] [--seconds S] [--site DIR] [--wav FILE]
// With --wav it records what the output played instead (below).
//
// How it counts. Each buffer the page hands to the audio worklet is stamped:
// its samples are replaced by its frame number + 1. A recorder worklet behind
// the game's node reads what that node puts out, sample by sample: a number
// missing between two heard is a buffer lost, one heard again after another,
// or for longer than a buffer, was played twice, and zeros between them are
// the moments the output waited for the game (`gaps` counts them: each one a
// click a player hears, `dry_ms` their length in all).
//
// A buffer's delay starts when the step that made it began on the page's
// clock: steps run back to back inside an animation frame, so a step begins
// when the frame's callback does or when the step before it handed over its
// mix. Counting from the hand-over instead would leave out the step itself
// (and, for a frame's last step, its drawing). The delay ends when the
// buffer's first sample reaches the speakers: the recorder's context time,
// turned into page time by the context's output timestamp (which includes
// the device's own latency), taken four times a second so the two clocks
// drifting apart over a run cannot bend the figure.
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { phone } from '../tests/web/browser.mjs';

const recorderSource = `
class BenchRecorder extends AudioWorkletProcessor {
  constructor() {
    super();
    this.last = 0; this.silent = false; this.run = 0; this.lost = 0; this.twice = 0; this.dry = 0; this.gaps = 0; this.heard = 0;
    this.seen = new Set(); this.firsts = []; this.sentAt = currentTime;
  }
  process(inputs) {
    const input = inputs[0] && inputs[0][0];
    if (input) {
      for (let i = 0; i < input.length; i++) {
        const v = input[i];
        if (v === 0) { if (this.last) { if (!this.silent) this.gaps++; this.silent = true; this.dry++; } continue; }
        this.silent = false;
        if (v === this.last) { if (++this.run > 800) { this.twice++; this.run = -1e9; } continue; }
        if (this.seen.has(v)) this.twice++;
        else if (this.last && v !== this.last + 1) this.lost += v - this.last - 1;
        this.seen.add(v);
        this.firsts.push([v, currentTime + i / sampleRate]);
        this.last = v; this.run = 1; this.heard++;
      }
    }
    if (currentTime - this.sentAt > 0.25) {
      this.port.postMessage({ firsts: this.firsts, lost: this.lost, twice: this.twice, dry: this.dry, gaps: this.gaps, heard: this.heard });
      this.firsts = []; this.sentAt = currentTime;
    }
    return true;
  }
}
registerProcessor('bench-recorder', BenchRecorder);`;

// In the page before the game: the start of every animation frame's
// callback, the moment a step may begin.
function watchFrames() {
  const watch = (window.__soundFrames = { startedAt: 0, intervals: [] });
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    const now = performance.now();
    if (watch.startedAt) watch.intervals.push(now - watch.startedAt);
    watch.startedAt = now;
    return callback(time);
  });
}

const quantile = (xs, q) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : NaN;
};
const round = (x) => +x.toFixed(1);

// The game in a phone-sized page (the demo, or `query`), its sound running,
// the CPU slowed.
async function openGame(browser, url, cpu, screen, query = '?demo') {
  const context = await browser.newContext(screen);
  await context.addInitScript(watchFrames);
  const page = await context.newPage();
  await page.goto(url + query);
  await page.waitForFunction(() => window.quillop && window.quillop.ready, null, { timeout: 60000 });
  await page.waitForFunction(() => window.Module.quillopAudio && window.Module.quillopAudio.send &&
                             window.Module.quillopAudio.context.state === 'running', null, { timeout: 20000 });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  return { context, page, cdp };
}

export async function measureSound(browser, url, { seconds = 10, cpu = 6, screen = phone } = {}) {
  const { context, page, cdp } = await openGame(browser, url, cpu, screen);
  await page.evaluate(async (source) => {
    const audio = window.Module.quillopAudio;
    const ctx = audio.context;
    const frames = window.__soundFrames;
    const bench = (window.__soundBench = { began: new Map(), handed: new Map(), firsts: [], counts: null, clocks: [],
                                           steps: 0, stepMs: [], through: audio.node.constructor.name });
    let lastHanded = 0;
    const send = audio.send;
    audio.send = (message, transfer) => {
      if (message && message.left) {
        const now = performance.now();
        const began = Math.max(frames.startedAt, lastHanded);
        bench.began.set(message.frame + 1, began);
        bench.handed.set(message.frame + 1, now);
        bench.stepMs.push(now - began);
        lastHanded = now;
        message.left.fill(message.frame + 1);
        message.right.fill(message.frame + 1);
      }
      send(message, transfer);
    };
    const clock = () => {
      const ts = ctx.getOutputTimestamp();
      if (ts.performanceTime > 0) bench.clocks.push([ts.contextTime, ts.performanceTime]);
    };
    bench.clockTimer = setInterval(clock, 250);
    const url = URL.createObjectURL(new Blob([source], { type: 'application/javascript' }));
    await ctx.audioWorklet.addModule(url);
    const recorder = new AudioWorkletNode(ctx, 'bench-recorder', { numberOfInputs: 1, numberOfOutputs: 1 });
    recorder.port.onmessage = (e) => {
      bench.firsts.push(...e.data.firsts);
      bench.counts = e.data;
    };
    const mute = ctx.createGain();
    mute.gain.value = 0;
    audio.node.connect(recorder);
    recorder.connect(mute).connect(ctx.destination);
    frames.intervals = [];
    bench.statsBefore = await audio.stats();
  }, recorderSource);
  const frameBefore = await page.evaluate(() => window.quillop.dump().frame);
  await page.waitForTimeout(seconds * 1000);
  const result = await page.evaluate(async () => {
    const audio = window.Module.quillopAudio;
    const ctx = audio.context;
    const bench = window.__soundBench;
    clearInterval(bench.clockTimer);
    const stats = await audio.stats();
    const clocks = bench.clocks;
    // Context seconds to page milliseconds, at the speakers, by the output
    // timestamp taken nearest.
    const toPage = (t) => {
      let best = clocks[0];
      for (const c of clocks) if (Math.abs(c[0] - t) < Math.abs(best[0] - t)) best = c;
      return best[1] + (t - best[0]) * 1000;
    };
    const offsets = clocks.map(([c, p]) => p - c * 1000);
    // The first buffer heard may have started before the recorder did.
    const heard = bench.firsts.slice(1).filter(([v]) => bench.began.has(v));
    return {
      through: bench.through, counts: bench.counts, stats, statsBefore: bench.statsBefore,
      fromStep: heard.map(([v, t]) => toPage(t) - bench.began.get(v)),
      fromHandOver: heard.map(([v, t]) => toPage(t) - bench.handed.get(v)),
      stepMs: bench.stepMs, frameIntervals: window.__soundFrames.intervals,
      clockDrift: offsets.length ? Math.max(...offsets) - Math.min(...offsets) : NaN,
      baseLatency: ctx.baseLatency, outputLatency: ctx.outputLatency || 0, frame: window.quillop.dump().frame,
    };
  });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await context.close();
  const counts = result.counts || { heard: 0, lost: NaN, twice: NaN, dry: 0 };
  const median = quantile(result.fromStep, 0.5);
  // The device's own share (the browser's buffers after the graph): what
  // the game's side adds is the rest.
  const device = (result.baseLatency + result.outputLatency) * 1000;
  return {
    cpu_slowdown: cpu, seconds, node: result.through,
    steps_per_second: round((result.frame - frameBefore) / seconds),
    animation_frame_ms_median: round(quantile(result.frameIntervals, 0.5)),
    animation_frame_ms_p95: round(quantile(result.frameIntervals, 0.95)),
    step_ms_median: round(quantile(result.stepMs, 0.5)),
    buffers_heard: counts.heard, lost: counts.lost, twice: counts.twice, gaps: counts.gaps ?? null,
    dry_ms: round(counts.dry / 48),
    underruns: result.stats.underruns, trimmed: result.stats.trimmed || 0, let_go: result.stats.letGo || 0,
    deepest_queued_buffers: result.stats.deepest === undefined ? null : round(result.stats.deepest / 800),
    // The queue's depth (buffers) as the run began and at its end, and how
    // often it grew and shrank in between.
    ...(result.stats.target === undefined ? {} : {
      depth_buffers_before: round(result.statsBefore.target / 800), depth_buffers: round(result.stats.target / 800),
      depth_grown: result.stats.grown - result.statsBefore.grown,
      depth_shrunk: result.stats.shrunk - result.statsBefore.shrunk,
    }),
    delay_ms_median: round(median), delay_ms_p95: round(quantile(result.fromStep, 0.95)),
    delay_ms_max: round(quantile(result.fromStep, 1)),
    from_hand_over_ms_median: round(quantile(result.fromHandOver, 0.5)),
    device_latency_ms: round(device), graph_delay_ms_median: round(median - device),
    clock_drift_ms: round(result.clockDrift),
    goal_delay_ms: 50, met: counts.heard > 0 && counts.lost === 0 && counts.twice === 0 && median <= 50,
  };
}

// What a player hears: the game's own mix, as the output plays it, kept as a
// 16-bit WAV for sox (`sox FILE -n stat`) and an ear. The demo is silent, so
// this is a game under its pause overlay, whose music never stops: a run of
// zeros once it has begun is a gap.
const tapeSource = `
class BenchTape extends AudioWorkletProcessor {
  constructor() { super(); this.parts = []; this.sentAt = currentTime; }
  process(inputs) {
    const input = inputs[0];
    if (input && input.length) this.parts.push([input[0].slice(), (input[1] || input[0]).slice()]);
    if (currentTime - this.sentAt > 0.25) { this.port.postMessage(this.parts); this.parts = []; this.sentAt = currentTime; }
    return true;
  }
}
registerProcessor('bench-tape', BenchTape);`;

export async function recordSound(browser, url, file, { seconds = 10, cpu = 1, screen = phone } = {}) {
  const { context, page } = await openGame(browser, url, cpu, screen, '?seed=2&scene=game');
  await page.evaluate(async (source) => {
    const audio = window.Module.quillopAudio;
    const ctx = audio.context;
    const tape = (window.__soundTape = []);
    const blob = URL.createObjectURL(new Blob([source], { type: 'application/javascript' }));
    await ctx.audioWorklet.addModule(blob);
    const recorder = new AudioWorkletNode(ctx, 'bench-tape', { numberOfInputs: 1, numberOfOutputs: 1 });
    recorder.port.onmessage = (e) => tape.push(...e.data);
    const mute = ctx.createGain();
    mute.gain.value = 0;
    audio.node.connect(recorder);
    recorder.connect(mute).connect(ctx.destination);
  }, tapeSource);
  await page.waitForTimeout(seconds * 1000);
  // Interleaved 16-bit samples, as base64: a few MB through the protocol.
  const base64 = await page.evaluate(() => {
    const tape = window.__soundTape;
    const frames = tape.reduce((n, [l]) => n + l.length, 0);
    const pcm = new Int16Array(2 * frames);
    let at = 0;
    for (const [l, r] of tape) {
      for (let i = 0; i < l.length; i++) {
        pcm[at++] = Math.max(-32768, Math.min(32767, Math.round(l[i] * 32767)));
        pcm[at++] = Math.max(-32768, Math.min(32767, Math.round(r[i] * 32767)));
      }
    }
    const bytes = new Uint8Array(pcm.buffer);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });
  await context.close();
  const pcm = Buffer.from(base64, 'base64');
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + pcm.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(2, 22);
  header.writeUInt32LE(48000, 24);
  header.writeUInt32LE(48000 * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(pcm.length, 40);
  writeFileSync(file, Buffer.concat([header, pcm]));
  // Gaps: runs of at least a millisecond of silence in both channels after
  // the first sound.
  let gaps = 0;
  let silentMs = 0;
  let run = 0;
  let begun = false;
  for (let i = 0; i + 3 < pcm.length; i += 4) {
    if (pcm.readInt16LE(i) === 0 && pcm.readInt16LE(i + 2) === 0) {
      run++;
      continue;
    }
    if (begun && run >= 48) {
      gaps++;
      silentMs += run / 48;
    }
    begun = true;
    run = 0;
  }
  return { file, cpu_slowdown: cpu, seconds: round(pcm.length / 4 / 48000), gaps, gaps_ms: round(silentMs) };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
  };
  const site = option('--site', 'build-web/site');
  const cpu = Number(option('--cpu', '6'));
  const seconds = Number(option('--seconds', '10'));
  if (!existsSync(join(site, 'index.html'))) {
    console.error(`bench/web-sound: no web build in ${site} (scripts/build-web builds it)`);
    process.exit(2);
  }
  if (!(cpu >= 1) || !(seconds > 0)) {
    console.error('bench/web-sound: --cpu takes a slowdown of 1 or more, --seconds a positive number');
    process.exit(2);
  }
  const { startServer } = await import('../scripts/serve-web.mjs');
  const { launchBrowser } = await import('../tests/web/browser.mjs');
  const { server, url } = await startServer({ root: site });
  const browser = await launchBrowser();
  try {
    const wav = option('--wav', null);
    const result = wav ? await recordSound(browser, url, wav, { seconds, cpu })
                       : await measureSound(browser, url, { seconds, cpu });
    console.log(JSON.stringify(result, null, 2));
  } finally {
    await browser.close();
    server.close();
  }
}
