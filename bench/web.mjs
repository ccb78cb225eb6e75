#!/usr/bin/env node
// The web build's figures, in headless Chromium on this machine, against
// build-web/site served on 127.0.0.1 compressed as a static host serves it:
//   (f1) the bytes a cold load transfers (page, program, assets, and the
//        service worker's copy), at most 6 MB;
//   (f2) navigation to the first drawn game frame, cold, at most 1.5 s;
//   (f3) game steps per second over a 60-second demo: 60, none skipped;
//   (f4) quillop.run's headless demo against the native --headless run of
//        the same 36 000 frames (both writing their trace): at least half;
//   (f5) the sound with the CPU slowed 6x (and, beside it, at 1x): every
//        buffer the game mixed reaches the output once (none lost, none
//        twice), and a game step's sound is heard within 50 ms of the step
//        (bench/web-sound.mjs).
//   (f6) on a phone's line (1.6 Mbit/s, 150 ms round trip, over CDP) with the
//        CPU slowed 4x, from the navigation's start: the home screen drawn
//        and answering a touch (Play opens the intro) within 5 s, the first
//        whole game frame after "Next" within 10 s, at most 2.5 MB in all,
//        and nothing but the page where WebGL is missing;
//   (f7) Lighthouse, mobile (bench/web/node_modules, pinned by its lock):
//        performance >= 95, accessibility, best practices and SEO 100.
// Adds "f_web" to bench/results.json and prints its rows.
// usage: bench/web.mjs [--quick] [--native BIN] [--site DIR]
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer } from '../scripts/serve-web.mjs';
import { measureSound } from './web-sound.mjs';
import { chromiumArgs, findChromium, launchBrowser, phone } from '../tests/web/browser.mjs';
import { Finger, label, waitScene } from '../tests/web/game.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const quick = args.includes('--quick');
const site = option('--site', 'build-web/site');
const native = option('--native', 'build-release/quillop');
const demoSeconds = quick ? 20 : 60;
const loads = quick ? 1 : 3;

if (!existsSync(join(site, 'index.html'))) {
  console.error(`bench/web: no web build in ${site} (scripts/build-web builds it)`);
  process.exit(2);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// The moment the game reports its first frame drawn, on the page's own clock
// (0 is the navigation's start).
function watchFirstFrame() {
  const look = () => {
    if (window.quillop && window.quillop.ready) window.__firstFrameMs = performance.now();
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}


let sent = new Map();
const { server, url } = await startServer({
  root: site,
  onSent: (path, bytes) => sent.set(path, (sent.get(path) || 0) + bytes),
});
const browser = await launchBrowser();
const work = mkdtempSync(join(tmpdir(), 'quillop-bench-web-'));
const results = {};

try {
  // (f1) and (f2): cold loads, each in a fresh context (empty caches, no
  // service worker), the bytes counted by the server as it sends them.
  const firstFrames = [];
  let cold = null;
  for (let i = 0; i < loads; ++i) {
    sent = new Map();
    const context = await browser.newContext(phone);
    await context.addInitScript(watchFirstFrame);
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.__firstFrameMs !== undefined, null, { timeout: 60000 });
    firstFrames.push(await page.evaluate(() => window.__firstFrameMs));
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
    if (!cold) cold = new Map(sent);
    await context.close();
  }
  const bytes = [...cold.values()].reduce((a, b) => a + b, 0);
  const biggest = [...cold.entries()].sort((a, b) => b[1] - a[1]).slice(0, 4)
    .map(([path, n]) => ({ path, bytes: n }));
  results.cold_load = { bytes, megabytes: +(bytes / 1e6).toFixed(2), goal_megabytes: 6, biggest, met: bytes <= 6e6 };
  const firstMs = median(firstFrames);
  results.first_frame = { ms: Math.round(firstMs), runs_ms: firstFrames.map(Math.round), goal_ms: 1500,
                          met: firstMs <= 1500 };

  // (f3): the demo for a minute of wall time; the game's frame counter
  // against the clock. A skipped step (the loop letting time go after a
  // stall) shows as fewer frames than 60 a second. The steps the sound's
  // queue asked to let go (a stall's catch-up left it a backlog) are
  // counted apart: those the loop gave up on purpose.
  {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(url + '?demo');
    await page.waitForFunction(() => window.quillop && window.quillop.ready, null, { timeout: 60000 });
    const sample = () => page.evaluate(() => ({ frame: window.quillop.dump().frame, at: performance.now(),
                                                letGo: (window.Module.quillopAudio || {}).letGoTotal || 0 }));
    const start = await sample();
    let worstSecond = Infinity;
    let last = start;
    for (let s = 0; s < demoSeconds; ++s) {
      await page.waitForTimeout(1000);
      const now = await sample();
      worstSecond = Math.min(worstSecond, ((now.frame - last.frame) * 1000) / (now.at - last.at));
      last = now;
    }
    const seconds = (last.at - start.at) / 1000;
    const steps = last.frame - start.frame;
    const letGo = last.letGo - start.letGo;
    const skipped = Math.max(0, Math.round(seconds * 60) - steps - letGo - 1);
    results.steady_steps = { seconds: +seconds.toFixed(2), steps, steps_per_second: +(steps / seconds).toFixed(2),
                             slowest_second: +worstSecond.toFixed(1), skipped, let_go_for_the_sound: letGo,
                             goal_steps_per_second: 60,
                             met: skipped === 0 && Math.abs((steps + letGo) / seconds - 60) < 0.5 };
    await context.close();
  }

  // (f4): the same 36 000-frame demo headless, in the page's worker and
  // natively, both tracing every frame.
  {
    const frames = 36000;
    // A small page, so its own game's drawing (on the CPU here) takes
    // little from the worker.
    const context = await browser.newContext({ viewport: { width: 180, height: 320 } });
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.quillop && window.quillop.ready, null, { timeout: 60000 });
    // A run first, so neither the worker's start-up nor the browser's first,
    // quick compile of the program is counted: the native binary comes
    // compiled for good.
    await page.evaluate(() => window.quillop.run({ seed: 1, frames: 6000, demo: true }));
    const browserRuns = [];
    for (let i = 0; i < loads; ++i) {
      browserRuns.push(await page.evaluate(async (n) => {
        const t = performance.now();
        await window.quillop.run({ seed: 1, frames: n, demo: true });
        return performance.now() - t;
      }, frames));
    }
    const browserMs = median(browserRuns);
    await context.close();
    const nativeRuns = [];
    for (let i = 0; i < loads; ++i) {
      const t = process.hrtime.bigint();
      const run = spawnSync(native, ['--headless', '--demo', '--seed', '1', '--frames', String(frames),
                                     '--store', ':memory:', '--trace', join(work, 'trace.jsonl')]);
      if (run.status !== 0) throw new Error(`${native} failed: ${run.stderr}`);
      nativeRuns.push(Number(process.hrtime.bigint() - t) / 1e6);
    }
    const nativeMs = median(nativeRuns);
    const ratio = nativeMs / browserMs;
    results.simulation_speed = { frames, browser_ms: Math.round(browserMs), native_ms: Math.round(nativeMs),
                                 browser_frames_per_second: Math.round((frames * 1000) / browserMs),
                                 relative_to_native: +ratio.toFixed(2), goal_relative: 0.5, met: ratio >= 0.5 };
  }

  // (f5): with the CPU slowed 6x, and at its own pace beside it.
  results.sound = await measureSound(browser, url, { seconds: quick ? 10 : 30, cpu: 6 });
  results.sound_cpu_1x = await measureSound(browser, url, { seconds: quick ? 10 : 30, cpu: 1 });
  // (f6): a cold visit on a phone's line and CPU, played to the first game
  // frame as a player would: Play, then the intro's Next.
  {
    const runs = [];
    for (let i = 0; i < loads; ++i) {
      sent = new Map();
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions',
                     { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 });
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
      const finger = new Finger(page, cdp);
      const clock = () => page.evaluate(() => performance.now());
      await page.goto(url);
      await page.waitForFunction(() => window.quillop && window.quillop.ready && window.quillopSheets?.home &&
                                       document.getElementById('loading').hidden, null, { polling: 20, timeout: 120000 });
      await finger.tap(0.65 * 169, 0.1 * 300);
      await waitScene(page, 'IntroScene', 60000);
      const homeMs = await clock();
      const bytesAtHome = [...sent.values()].reduce((a, b) => a + b, 0);
      const next = label(await page.evaluate(() => window.quillop.dump()), 'Next');
      await finger.tap(next.x, next.y);
      await waitScene(page, 'GameScene', 60000);
      await page.waitForFunction(() => window.quillopSheets.game, null, { polling: 20, timeout: 120000 });
      const gameMs = await clock();
      await page.waitForFunction(() => window.quillopSheets.all && navigator.serviceWorker.controller !== null, null,
                                 { timeout: 180000 });
      await page.waitForTimeout(1000);
      runs.push({ homeMs, gameMs, bytesAtHome, bytes: [...sent.values()].reduce((a, b) => a + b, 0) });
      await context.close();
    }
    const m = (key) => median(runs.map((r) => r[key]));
    // Where WebGL is missing, only what tells the player so.
    sent = new Map();
    const context = await browser.newContext(phone);
    await context.addInitScript(() => {
      delete window.OffscreenCanvas;
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/i.test(kind) ? null : getContext.call(this, kind, ...rest);
      };
    });
    const page = await context.newPage();
    await page.goto(url);
    await page.locator('#problem').waitFor({ state: 'visible', timeout: 20000 });
    await page.waitForTimeout(1000);
    await context.close();
    const withoutWebGL = [...sent.keys()].filter((path) => !/^\/(index\.html|page\.js|phone\.js|style\.css|manifest\.webmanifest|icons\/.*|quillop-images\.js)?$/.test(path));
    results.phone = {
      network: '1.6 Mbit/s, 150 ms round trip, CPU 4x slower',
      home_answers_ms: Math.round(m('homeMs')), goal_home_ms: 5000,
      first_game_frame_ms: Math.round(m('gameMs')), goal_game_ms: 10000,
      megabytes_to_home: +(m('bytesAtHome') / 1e6).toFixed(2),
      megabytes_in_all: +(m('bytes') / 1e6).toFixed(2), goal_megabytes: 2.5,
      fetched_without_webgl: withoutWebGL,
      runs_ms: runs.map((r) => [Math.round(r.homeMs), Math.round(r.gameMs)]),
      met: m('homeMs') <= 5000 && m('gameMs') <= 10000 && m('bytes') <= 2.5e6 && withoutWebGL.length === 0,
    };
  }
} finally {
  await browser.close();
}

// (f7): Lighthouse's own mobile run (its simulated phone and line) against
// the same server, in a Chromium of its own.
{
  const { default: lighthouse } = await import('./web/node_modules/lighthouse/core/index.js');
  const chromeLauncher = await import('./web/node_modules/chrome-launcher/dist/index.js');
  const chrome = await chromeLauncher.launch({
    chromePath: findChromium(),
    chromeFlags: ['--headless=new', ...chromiumArgs(), ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  });
  const scores = [];
  try {
    for (let i = 0; i < loads; ++i) {
      const run = await lighthouse(url, { port: chrome.port, output: 'json', logLevel: 'error',
                                          onlyCategories: ['performance', 'accessibility', 'best-practices', 'seo'] });
      const c = run.lhr.categories;
      const a = run.lhr.audits;
      scores.push({ performance: Math.round(c.performance.score * 100), accessibility: Math.round(c.accessibility.score * 100),
                    best_practices: Math.round(c['best-practices'].score * 100), seo: Math.round(c.seo.score * 100),
                    total_blocking_time_ms: Math.round(a['total-blocking-time'].numericValue),
                    largest_contentful_paint_ms: Math.round(a['largest-contentful-paint'].numericValue),
                    failing: Object.values(a).filter((x) => x.score !== null && x.score < 0.9 &&
                                                            x.scoreDisplayMode === 'binary').map((x) => x.id) });
    }
  } finally {
    await chrome.kill();
  }
  const mid = (key) => median(scores.map((s) => s[key]));
  results.lighthouse = {
    version: JSON.parse(readFileSync(new URL('./web/node_modules/lighthouse/package.json', import.meta.url))).version,
    performance: mid('performance'), accessibility: mid('accessibility'), best_practices: mid('best_practices'),
    seo: mid('seo'), total_blocking_time_ms: mid('total_blocking_time_ms'),
    largest_contentful_paint_ms: mid('largest_contentful_paint_ms'), failing: scores[0].failing, runs: scores.length,
    met: mid('performance') >= 95 && mid('accessibility') === 100 && mid('best_practices') === 100 && mid('seo') === 100,
  };
}
server.close();
rmSync(work, { recursive: true, force: true });

// Merged by Python, which wrote the rest of the file, so its other figures
// keep their form (14.0 stays 14.0).
const merge = `import json, os, sys
path = sys.argv[1]
data = json.load(open(path)) if os.path.exists(path) else {}
data["f_web"] = json.load(sys.stdin)
with open(path, "w") as f:
    json.dump(data, f, indent=2)
    f.write("\\n")`;
const merged = spawnSync('python3', ['-c', merge, 'bench/results.json'], { input: JSON.stringify(results) });
if (merged.status !== 0) throw new Error(`bench/web: cannot write bench/results.json: ${merged.stderr}`);

const row = (what, figure, goal, met) =>
  console.log(`${what.padEnd(44)} ${figure.padStart(26)} ${goal.padStart(14)}  ${met ? 'met' : 'MISSED'}`);
const r = results;
row('(f) web: cold load, compressed as served', `${r.cold_load.megabytes} MB`, '<= 6 MB', r.cold_load.met);
row('    navigation to first game frame', `${r.first_frame.ms} ms`, '<= 1500 ms', r.first_frame.met);
row(`    steps per second, ${demoSeconds} s demo`,
    `${r.steady_steps.steps_per_second}, ${r.steady_steps.skipped} skipped` +
    (r.steady_steps.let_go_for_the_sound ? ` (+${r.steady_steps.let_go_for_the_sound} for the sound)` : ''),
    '60, 0 skipped', r.steady_steps.met);
row('    quillop.run demo vs native headless', `${r.simulation_speed.relative_to_native}x`, '>= 0.5x',
    r.simulation_speed.met);
row('    sound, CPU 6x: buffers lost / twice', `${r.sound.lost} / ${r.sound.twice} of ${r.sound.buffers_heard}`,
    '0 / 0', r.sound.lost === 0 && r.sound.twice === 0);
row('    sound, CPU 6x: step to speaker (median)', `${r.sound.delay_ms_median} ms (p95 ${r.sound.delay_ms_p95})`,
    '<= 50 ms', r.sound.delay_ms_median <= 50);
row('    sound, CPU 1x: lost / twice, step to speaker',
    `${r.sound_cpu_1x.lost} / ${r.sound_cpu_1x.twice}, ${r.sound_cpu_1x.delay_ms_median} ms`, '0 / 0, <= 50 ms',
    r.sound_cpu_1x.met);
row('    phone line: home answers a touch', `${r.phone.home_answers_ms} ms`, '<= 5000 ms', r.phone.home_answers_ms <= 5000);
row('    phone line: first game frame', `${r.phone.first_game_frame_ms} ms`, '<= 10000 ms',
    r.phone.first_game_frame_ms <= 10000);
row('    phone line: bytes in all', `${r.phone.megabytes_in_all} MB`, '<= 2.5 MB', r.phone.megabytes_in_all <= 2.5);
row('    without WebGL: files fetched', `${r.phone.fetched_without_webgl.length}`, '0',
    r.phone.fetched_without_webgl.length === 0);
const lh = r.lighthouse;
row('    Lighthouse mobile: perf / a11y / bp / SEO',
    `${lh.performance} / ${lh.accessibility} / ${lh.best_practices} / ${lh.seo}`, '95+/100/100/100', lh.met);
