#!/usr/bin/env node
// The browser game's sound on a slow phone: the demo with the CPU slowed
// over CDP, every buffer the game mixed heard once (none lost, none twice),
// and the time from the game step that made a buffer to its first sample at
// the speakers. bench/web.mjs runs it (f5) at 6x and 1x; on its own:
//   bench/web-sound.mjs [--cpu N] [--seconds S] [--site DIR]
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
import { existsSync } from 'node:fs';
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

export async function measureSound(browser, url, { seconds = 10, cpu = 6, screen = phone } = {}) {
  const context = await browser.newContext(screen);
  await context.addInitScript(watchFrames);
  const page = await context.newPage();
  await page.goto(url + '?demo');
  await page.waitForFunction(() => window.quillop && window.quillop.ready, null, { timeout: 60000 });
  await page.waitForFunction(() => window.Module.quillopAudio && window.Module.quillopAudio.send &&
                             window.Module.quillopAudio.context.state === 'running', null, { timeout: 20000 });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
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
      through: bench.through, counts: bench.counts, stats,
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
    // The queue's depth (buffers) at the end, and how often it grew and shrank.
    depth_buffers: result.stats.target === undefined ? null : round(result.stats.target / 800),
    depth_grown: result.stats.grown ?? null, depth_shrunk: result.stats.shrunk ?? null,
    delay_ms_median: round(median), delay_ms_p95: round(quantile(result.fromStep, 0.95)),
    delay_ms_max: round(quantile(result.fromStep, 1)),
    from_hand_over_ms_median: round(quantile(result.fromHandOver, 0.5)),
    device_latency_ms: round(device), graph_delay_ms_median: round(median - device),
    clock_drift_ms: round(result.clockDrift),
    goal_delay_ms: 50, met: counts.heard > 0 && counts.lost === 0 && counts.twice === 0 && median <= 50,
  };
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
    console.log(JSON.stringify(await measureSound(browser, url, { seconds, cpu }), null, 2));
  } finally {
    await browser.close();
    server.close();
  }
}
