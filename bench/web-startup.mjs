#!/usr/bin/env node
// Where the browser game's start-up spends the page's thread: one cold load
// in headless Chromium with the CPU slowed (4x unless --cpu N), a CPU profile
// of the page from the navigation until the home screen has been up a few
// seconds, and the long tasks (over 50 ms) the browser saw. Prints the long
// tasks, the blocking time they add up to (each one's time past 50 ms, as
// Lighthouse counts it), and the functions that took the most time inside
// them, by inclusive and by self time.
//
// The wasm's function names are in it only when it was linked with
// --profiling-funcs (scripts/build-web's QUILLOP_WEB_PROFILING=ON); without
// them the wasm shows as wasm-function[N]. --warm profiles a second visit
// instead (the browser's caches, and its cached compiled program, filled by
// a first visit in the same profile).
// usage: bench/web-startup.mjs [--site DIR] [--cpu N] [--top N] [--seconds S] [--warm] [--save PROFILE.cpuprofile]
import { writeFileSync } from 'node:fs';
import { startServer } from '../scripts/serve-web.mjs';
import { launchBrowser, phone } from '../tests/web/browser.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const site = option('--site', 'build-web/site');
const cpu = Number(option('--cpu', '4'));
const top = Number(option('--top', '30'));
const seconds = Number(option('--seconds', '6'));
const save = option('--save', '');
const warm = args.includes('--warm');
const homeUp = () => window.quillop && window.quillop.ready && window.quillopSheets?.home &&
                     document.getElementById('loading').hidden;

const { server, url } = await startServer({ root: site });
const browser = await launchBrowser();
try {
  const context = await browser.newContext(phone);
  await context.addInitScript(() => {
    window.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__longTasks.push([e.startTime, e.duration]);
    }).observe({ type: 'longtask', buffered: true });
  });
  const page = await context.newPage();
  if (warm) {
    await page.goto(url);
    await page.waitForFunction(homeUp, null, { polling: 20, timeout: 120000 });
    // Long enough for the program's hot code to be compiled again at its
    // best and kept beside the cached file.
    await page.waitForFunction(() => window.quillopSheets.all, null, { timeout: 120000 });
    await page.waitForTimeout(5000);
    await page.goto('about:blank');
  }
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  await page.goto(url);
  await page.waitForFunction(homeUp, null, { polling: 20, timeout: 120000 });
  const readyMs = await page.evaluate(() => performance.now());
  await page.waitForTimeout(seconds * 1000);
  // A mark the profile can be lined up by: the page's clock at the start of
  // a function that only spins, found again among the samples.
  const markMs = await page.evaluate(() => {
    const at = performance.now();
    (function quillopProfileMark() {
      while (performance.now() - at < 30) {
        // spin
      }
    })();
    return at;
  });
  const { profile } = await cdp.send('Profiler.stop');
  const longTasks = await page.evaluate(() => window.__longTasks);
  if (save) writeFileSync(save, JSON.stringify(profile));

  console.log(`home screen up at ${Math.round(readyMs)} ms (CPU ${cpu}x, no network emulation, ${warm ? 'second' : 'first'} visit)`);
  console.log('long tasks (start ms, length ms):');
  for (const [at, length] of longTasks) console.log(`  ${String(Math.round(at)).padStart(7)}  ${Math.round(length)}`);
  const blocking = longTasks.reduce((sum, [, length]) => sum + Math.max(0, length - 50), 0);
  console.log(`blocking time: ${Math.round(blocking)} ms in ${longTasks.length} long tasks`);

  // Every sample the page's thread was busy in counts, from the navigation
  // until the profile stops.
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  for (const n of profile.nodes) for (const child of n.children || []) nodes.get(child).parent = n.id;
  const name = (n) => n.callFrame.functionName || `(anonymous ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber})`;
  const self = new Map();
  const inclusive = new Map();
  let counted = 0;
  for (let i = 0; i < profile.samples.length; ++i) {
    const delta = profile.timeDeltas[i] || 0;
    let n = nodes.get(profile.samples[i]);
    const leaf = name(n);
    if (leaf === '(idle)' || leaf === '(program)' || leaf === '(garbage collector)') {
      self.set(leaf, (self.get(leaf) || 0) + delta);
      continue;
    }
    counted += delta;
    self.set(leaf, (self.get(leaf) || 0) + delta);
    const seen = new Set();
    for (; n; n = nodes.get(n.parent)) {
      const key = name(n);
      if (seen.has(key)) continue;
      seen.add(key);
      inclusive.set(key, (inclusive.get(key) || 0) + delta);
    }
  }
  const show = (title, map) => {
    console.log(title);
    for (const [key, us] of [...map.entries()].sort((a, b) => b[1] - a[1]).slice(0, top))
      console.log(`  ${(us / 1000).toFixed(1).padStart(8)} ms  ${key}`);
  };
  // What ran in each long task: the functions most of its samples were in.
  {
    let at = profile.startTime;
    const times = profile.timeDeltas.map((d) => (at += d));
    const markId = profile.nodes.find((n) => n.callFrame.functionName === 'quillopProfileMark')?.id;
    const markIndex = profile.samples.findIndex((id) => id === markId);
    const offsetUs = markIndex >= 0 ? times[markIndex] - markMs * 1000 : NaN;
    const generic = /^\((root|program|idle|garbage collector|anonymous)|^(js-to-wasm|wasm-to-js|tick|run|runCaller|removeRunDependency|doRun|callMain|start|main|Module\._main)$/;
    for (const [start, length] of longTasks) {
      if (!(length > 50) || Number.isNaN(offsetUs)) continue;
      const from = start * 1000 + offsetUs;
      const to = from + length * 1000;
      const inTask = new Map();
      for (let i = 0; i < profile.samples.length; ++i) {
        if (times[i] < from || times[i] > to) continue;
        const delta = profile.timeDeltas[i] || 0;
        const seen = new Set();
        for (let n = nodes.get(profile.samples[i]); n; n = nodes.get(n.parent)) {
          const key = name(n);
          if (seen.has(key) || generic.test(key)) continue;
          seen.add(key);
          inTask.set(key, (inTask.get(key) || 0) + delta);
        }
      }
      console.log(`task at ${Math.round(start)} ms, ${Math.round(length)} ms:`);
      for (const [key, us] of [...inTask.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12))
        console.log(`  ${(us / 1000).toFixed(1).padStart(8)} ms  ${key.slice(0, 110)}`);
    }
  }
  console.log(`busy (not idle) in the profile: ${(counted / 1000).toFixed(0)} ms`);
  show('inclusive:', inclusive);
  show('self:', self);
  await context.close();
} finally {
  await browser.close();
  server.close();
}
