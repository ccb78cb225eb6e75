// The web build in a real browser: headless Chromium with SwiftShader WebGL,
// a phone-sized touch screen, the site served as a static host serves it.
// One browser for the whole run; each group has its own context (its own
// storage), and the story game shares one page from home to game over.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer } from '../../scripts/serve-web.mjs';
import { phone } from './browser.mjs';
import { useSite } from './site.mjs';
import {
  Finger, canonical, dump, hashText, inPictures, label, listenToAudio, openGame, setHidden, waitFor, waitFrames,
  waitScene,
} from './game.mjs';

let browser;
let siteUrl;
const shared = useSite('quillop-web-', (ready) => {
  browser = ready.browser;
  siteUrl = ready.url;
});
const { repo, site, native, work } = shared;
// Where the screenshots go when someone wants to look at them.
const shots = process.env.QUILLOP_WEB_SHOTS || '';

function writeInput(name, text) {
  const file = join(work, name + '.input');
  writeFileSync(file, text);
  return file;
}

function runNative(args) {
  const result = spawnSync(native, ['--headless', '--store', ':memory:', ...args],
                           { encoding: 'utf8', maxBuffer: 1 << 26 });
  assert.equal(result.status, 0, `native run failed: ${result.stderr}`);
  return result;
}

async function shot(page, name) {
  const png = await page.screenshot();
  if (shots) writeFileSync(join(shots, name + '.png'), png);
  return png;
}

// Mean colour of a rectangle of each picture, in cells.
async function cellColours(page, pngs, rect, cells) {
  return inPictures(page, pngs, (contexts, { r, n }) => contexts.map((g) => {
    const means = [];
    for (let j = 0; j < n; ++j) {
      for (let i = 0; i < n; ++i) {
        const x = Math.round(r.x + (i * r.w) / n);
        const y = Math.round(r.y + (j * r.h) / n);
        const d = g.getImageData(x, y, Math.max(1, Math.round(r.w / n)), Math.max(1, Math.round(r.h / n))).data;
        const m = [0, 0, 0];
        for (let k = 0; k < d.length; k += 4) for (let ch = 0; ch < 3; ++ch) m[ch] += d[k + ch];
        means.push(m.map((v) => v / (d.length / 4)));
      }
    }
    return means;
  }), { r: rect, n: cells });
}

// The browser's picture against the native build's of the same moment,
// cell by cell in the rectangles named (design points: centre and size).
async function matchesNative(page, name, nativeArgs, places) {
  const browserShot = await shot(page, name);
  const { viewport, deviceScaleFactor } = phone;
  const size = `${viewport.width * deviceScaleFactor}x${viewport.height * deviceScaleFactor}`;
  const nativeFile = join(work, name + '-native.png');
  const result = spawnSync(native, ['--offscreen', '--size', size, '--store', ':memory:', '--mute',
                                    '--screenshot', nativeFile, ...nativeArgs], { encoding: 'utf8' });
  assert.equal(result.status, 0, `native offscreen run failed: ${result.stderr}`);
  const nativeShot = readFileSync(nativeFile);
  const s = (viewport.width * deviceScaleFactor) / 169;
  const top = (viewport.height * deviceScaleFactor - 300 * s) / 2;
  for (const [what, [x, y, w, h]] of Object.entries(places)) {
    const rect = { x: (x - w / 2) * s, y: top + (300 - y - h / 2) * s, w: w * s, h: h * s };
    const [ours, theirs] = await cellColours(page, [browserShot, nativeShot], rect, 4);
    const worst = Math.max(...ours.map((c, i) => Math.max(...c.map((v, ch) => Math.abs(v - theirs[i][ch])))));
    assert.ok(worst < 40, `${name}, ${what}: browser and native pictures differ by up to ${worst.toFixed(0)} of 255`);
  }
}

describe('a story game in a phone browser, by touch', () => {
  let context;
  let page;
  let finger;
  const pageErrors = [];

  before(async () => {
    context = await browser.newContext(phone);
    await context.addInitScript(listenToAudio);
    page = await context.newPage();
    page.on('pageerror', (e) => pageErrors.push(e.message));
    await openGame(page, siteUrl);
    finger = new Finger(page, await context.newCDPSession(page));
  });

  after(async () => {
    await context?.close();
  });

  test('the home scene is drawn where the native build draws it', async () => {
    await waitFor(page, () => window.quillop.dump().frame >= 120 && window.quillopSheets.home);
    await matchesNative(page, 'home', ['--frames', '120'], {
      'play button': [0.65 * 169, 0.1 * 300, 24, 24],
      'settings button': [0.35 * 169, 0.1 * 300, 24, 24],
      'high score': [84.5, 210, 80, 10],
      middle: [84.5, 150, 60, 60],
    });
  });

  test('the sound waits for the first touch, and then runs', async () => {
    const states = () => page.evaluate(() => window.__quillopAudio.contexts.map((c) => c.state));
    await waitFrames(page, 5);
    assert.ok((await states()).every((state) => state !== 'running'), `before: ${await states()}`);
    // An empty spot of the home screen: the touch does nothing in the game.
    await finger.tap(84.5, 150);
    await waitFor(page, () => window.__quillopAudio.contexts.some((c) => c.state === 'running'), null, 5000)
      .catch(() => {});
    assert.ok((await states()).includes('running'), `after: ${await states()}`);
    assert.equal((await dump(page)).scene, 'HomeScene');
  });

  test('a settings change survives a reload', async () => {
    await finger.tap(0.35 * 169, 0.1 * 300);
    // The panel as the native build draws it once it has opened: its
    // slider balls and switches are small palette PNGs.
    await waitFrames(page, 90);
    let state = await dump(page);
    const ball = (key, text) => [state.store[key], label(state, text).y, 9, 9];
    await matchesNative(page, 'settings', ['--frames', '120', '--input', writeInput('settings', '10 tap 59.15 30\n')], {
      'sound ball': ball('slider_ball_posX_1', 'Sound FX'),
      'finger distance ball': ball('slider_ball_posX_2', 'Finger distance'),
      'offset switch': [131, label(state, 'Use offset controls').y, 20, 9],
      'close button': [145.5, 269, 10, 10],
    });
    const music = label(state, 'Music');
    assert.ok(music && music.visible, 'the settings panel opens');
    const before = state.store.slider_ball_posX_1;
    assert.equal(typeof before, 'number');
    const path = [];
    for (let x = before; x >= before - 30; x -= 3) path.push([x, music.y]);
    await finger.drag(path);
    state = await dump(page);
    const moved = state.store.slider_ball_posX_1;
    assert.ok(moved < before - 20, `the music ball moved (${before} → ${moved})`);

    await page.reload();
    await page.waitForFunction(() => window.quillop && window.quillop.ready, null, { timeout: 30000 });
    state = await dump(page);
    assert.equal(state.scene, 'HomeScene');
    assert.equal(state.store.slider_ball_posX_1, moved);
  });

  test('play, the intro and its Next lead into the game', async () => {
    await finger.tap(0.65 * 169, 0.1 * 300);
    await waitScene(page, 'IntroScene');
    const next = label(await dump(page), 'Next');
    assert.ok(next, 'the intro has its Next label');
    await finger.tap(next.x, next.y);
    await waitScene(page, 'GameScene');
    const { game } = await dump(page);
    assert.equal(game.auto, false);
    assert.equal(game.paused, true, 'a new game waits for the touch button');
  });

  test('the touch button starts play; a drag moves the hero (a second finger does not), it fires, and the mix is heard', async () => {
    let { game } = await dump(page);
    await finger.tap(game.hero.x, game.hero.y - 35);
    ({ game } = await dump(page));
    assert.equal(game.paused, false, 'the touch button resumes');

    const startX = game.hero.x;
    const path = [];
    for (let x = startX; x > 30; x -= 3) path.push([x, 60]);
    for (let x = 30; x <= 140; x += 3) path.push([x, 60]);
    const listening = page.evaluate(() => window.__quillopAudio.peak(3000));
    let fired = 0;
    const xs = [];
    await finger.down(path[0][0], path[0][1]);
    for (const [i, [x, y]] of path.slice(1).entries()) {
      // Half-way a second finger rests on the field: the first still drives.
      if (i === Math.floor(path.length / 2)) await finger.secondDown(150, 200);
      await finger.move(x, y);
      await waitFrames(page, 1);
      ({ game } = await dump(page));
      fired = Math.max(fired, game.counts.bullets);
      xs.push(game.hero.x);
    }
    await finger.up(140, 60);
    const peak = await listening;
    assert.ok(Math.min(...xs) < startX - 30 && Math.max(...xs) > startX + 30,
              `the hero follows the finger (x from ${Math.min(...xs)} to ${Math.max(...xs)})`);
    const end = xs[xs.length - 1];
    assert.ok(Math.abs(end - 140) < 20, `with two fingers down the hero follows the first (ends at x ${end})`);
    assert.ok(fired > 0, 'bullets fly while the hero moves');
    assert.ok(peak > 0.005, `the game's mix reaches the speakers (peak ${peak})`);
    await shot(page, 'playing');
  });

  test('the pause button pauses and the touch button resumes', async () => {
    await finger.tap(169 - 5, 300 - 5);
    let { game } = await dump(page);
    assert.equal(game.paused, true);
    const heroBefore = game.hero;
    await waitFrames(page, 10);
    ({ game } = await dump(page));
    assert.deepEqual(game.hero, heroBefore, 'nothing moves while paused');
    await shot(page, 'paused');
    await finger.tap(game.hero.x, game.hero.y - 35);
    ({ game } = await dump(page));
    assert.equal(game.paused, false);
  });

  test('a hidden page pauses the game, and it stays paused when shown again', async () => {
    await setHidden(page, true);
    await waitFrames(page, 2).catch(() => {});
    await setHidden(page, false);
    await waitFrames(page, 5);
    let { game } = await dump(page);
    assert.equal(game.paused, true);
    await finger.tap(game.hero.x, game.hero.y - 35);
    ({ game } = await dump(page));
    assert.equal(game.paused, false);
  });

  test('left alone, the hero is hit until it dies, and the game-over scene follows', { timeout: 180000 }, async () => {
    await waitFor(page, () => window.quillop.dump().game?.heroDead === true, null, 120000);
    await waitScene(page, 'GameOverScene', 30000);
    await waitFrames(page, 120);
    // The buttons and the corner pictures; the figures are this game's own.
    await matchesNative(page, 'gameover', ['--frames', '120', '--scene', 'gameover'], {
      'settings button': [40, 58, 24, 24],
      'play button': [84.5, 58, 24, 24],
      'home button': [130, 58, 24, 24],
      'little hero': [15, 14, 16, 16],
      logo: [136, 11, 40, 10],
    });
    assert.deepEqual(pageErrors, []);
  });

  test('the finished game is still on record after a reload', async () => {
    const { store } = await dump(page);
    await page.reload();
    await page.waitForFunction(() => window.quillop && window.quillop.ready, null, { timeout: 30000 });
    const after = (await dump(page)).store;
    // The last game's statistics and the high-score list, as the game-over
    // scene showed them.
    const kept = Object.keys(store).filter((k) => /^(highScoreList\d|score$|enemiesKilled$|gameDurationTime$)/.test(k));
    assert.ok(kept.includes('score') && kept.includes('highScoreList9'), `stored keys: ${kept.join(', ')}`);
    for (const key of kept) assert.deepEqual(after[key], store[key], key);
  });
});

// The demo with seed 1 goes up a level on frame 617; at 640 its confetti (a
// palette PNG) and the popup are on the screen. The page stops where the
// native run stops, so both show the same frame.
test('a level-up in the demo is drawn as the native build draws it', { timeout: 120000 }, async () => {
  const context = await browser.newContext(phone);
  try {
    const page = await context.newPage();
    await openGame(page, siteUrl + '?demo&seed=1&frames=640');
    await waitFor(page, () => window.quillop.dump().frame >= 640 && window.quillopSheets.game, null, 60000);
    await page.waitForTimeout(300);
    await matchesNative(page, 'levelup', ['--demo', '--seed', '1', '--frames', '640'], {
      confetti: [84.5, 282, 100, 14],
      'level popup': [84.5, 270, 40, 10],
      hero: [20.5, 122, 16, 16],
    });
  } finally {
    await context.close();
  }
});

// The pictures above are compared by the mean colour of small cells; this
// holds every byte: each sheet the page puts together from its pictures (cut
// in tiles or sent whole) is the raw sheet the native asset tool wrote.
test('every sprite sheet the page builds is the native raw sheet, byte for byte', { timeout: 120000 }, async () => {
  const folder = join(repo, 'build-web/native/assets/SpriteSheets');
  const { sheets } = JSON.parse(readFileSync(join(site, 'sheets.json'), 'utf8'));
  assert.ok(sheets.length > 0, 'sheets.json lists no sheet');
  const context = await browser.newContext(phone);
  try {
    const page = await context.newPage();
    await openGame(page, siteUrl);
    await waitFor(page, () => window.quillopSheets.all, null, 90000);
    const built = await page.evaluate(async (paths) => {
      const out = {};
      for (const path of paths) {
        const bytes = window.Module.FS.readFile('/assets/' + path);
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        out[path] = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
      }
      return out;
    }, sheets.map((s) => s.path));
    for (const { path } of sheets) {
      const expected = createHash('sha256').update(readFileSync(join(folder, path.split('/').pop()))).digest('hex');
      assert.equal(built[path], expected, `${path} differs from the native raw sheet`);
    }
  } finally {
    await context.close();
  }
});

describe('the browser plays the same game as the native build, frame by frame', () => {
  let context;
  let page;

  before(async () => {
    context = await browser.newContext();
    page = await context.newPage();
    await openGame(page, siteUrl);
  });

  after(async () => {
    await context?.close();
  });

  // Home → intro → game by taps, then the touch button, sweeps of the hero,
  // a second finger, the pause button, the app leaving and coming back.
  function touchScript() {
    const lines = ['# a story game by touch', '30 tap 109.85 30', '90 tap 84.5 30', '150 tap 84.5 55'];
    let f = 160;
    for (let sweep = 0; sweep < 6; ++sweep) {
      lines.push(`${f} touch-began 84.5 60`);
      for (let i = 1; i <= 120; ++i) {
        const x = 84.5 + 60 * Math.sin((i / 120) * Math.PI * 2) * (sweep % 2 ? -1 : 1);
        lines.push(`${f + i} touch-moved ${x.toFixed(2)} ${(60 + 10 * Math.sin(i / 9)).toFixed(2)}`);
      }
      lines.push(`${f + 121} touch-ended 84.5 60`);
      f += 140;
    }
    lines.push(`${f} tap 164 295`, `${f + 60} tap 84.5 55`, `${f + 120} background`, `${f + 180} foreground`,
               `${f + 240} tap 84.5 55`);
    return lines.join('\n') + '\n';
  }

  const cases = [
    { name: 'the self-playing demo, 36 000 frames, seed 1', seed: 1, frames: 36000, demo: true, args: ['--demo'] },
    { name: 'a story game by touch, seed 7', seed: 7, frames: 3000, input: touchScript() },
  ];

  for (const c of cases) {
    test(c.name, { timeout: 600000 }, async () => {
      const args = ['--seed', String(c.seed), '--frames', String(c.frames), ...(c.args || [])];
      if (c.input) {
        writeFileSync(join(work, 'input.txt'), c.input);
        args.push('--input', join(work, 'input.txt'));
      }
      const traceFile = join(work, 'trace.jsonl');
      runNative([...args, '--trace', traceFile]);
      const nativeFrames = readFileSync(traceFile, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
      const key = (f) => canonical({ scene: f.scene, game: f.game ?? null });
      const nativeHashes = nativeFrames.map((f) => hashText(key(f)));

      const options = { seed: c.seed, frames: c.frames, demo: !!c.demo, input: c.input || '' };
      const ours = await page.evaluate(async ({ opts, hashSrc, keySrc }) => {
        const hash = (0, eval)('(' + hashSrc + ')');
        const canon = (0, eval)('(' + keySrc + ')');
        const result = await window.quillop.run(opts);
        window.__parityTrace = result.trace;
        return result.trace.map((f) => hash(canon({ scene: f.scene, game: f.game ?? null })));
      }, { opts: options, hashSrc: hashText.toString(), keySrc: canonical.toString() });

      assert.equal(ours.length, nativeHashes.length, 'as many frames in both traces');
      const first = ours.findIndex((h, i) => h !== nativeHashes[i]);
      if (first >= 0) {
        const theirs = await page.evaluate((i) => window.__parityTrace[i], first);
        assert.deepEqual({ frame: first, scene: theirs.scene, game: theirs.game },
                         { frame: first, scene: nativeFrames[first].scene, game: nativeFrames[first].game },
                         `the browser's game first differs from the native one on frame ${first}`);
      }
      if (c.input) {
        // The script must have played, or the agreement says little.
        const played = nativeFrames.filter((f) => f.scene === 'GameScene');
        assert.ok(played.length > 1000, `the script plays a game (${played.length} frames of it)`);
        assert.ok(played.some((f) => f.game.counts.bullets > 0), 'in which the hero fires');
      }
    });
  }
});

describe('the page on its own', () => {
  test('it installs, and starts again from its cache with the server gone', { timeout: 120000 }, async () => {
    const own = await startServer({ root: site });
    const context = await browser.newContext(phone);
    try {
      const page = await context.newPage();
      await openGame(page, own.url);
      const cdp = await context.newCDPSession(page);
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, [], 'the manifest parses');
      const parsed = JSON.parse(manifest.data);
      assert.equal(parsed.name, 'Quillop');
      assert.equal(parsed.orientation, 'portrait');
      const sizes = await page.evaluate(async (icons) => Promise.all(icons.map(async (icon) => {
        const img = new Image();
        img.src = icon.src;
        await img.decode();
        return [icon.sizes, `${img.naturalWidth}x${img.naturalHeight}`];
      })), parsed.icons);
      for (const [declared, real] of sizes) assert.equal(real, declared, 'each icon has its declared size');

      await page.evaluate(() => navigator.serviceWorker.ready);
      await waitFor(page, () => navigator.serviceWorker.controller !== null, null, 30000);
      // A test browser's contexts are all private windows; nothing else may
      // stand in the way of installing.
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), [],
                       'Chromium would offer to install it');

      own.server.closeAllConnections();
      await new Promise((done) => own.server.close(done));
      await page.reload();
      await page.waitForFunction(() => window.quillop && window.quillop.ready, null, { timeout: 30000 });
      assert.equal((await dump(page)).scene, 'HomeScene');
      await shot(page, 'offline');
    } finally {
      await context.close();
      own.server.close();
    }
  });

  test('the loading bar moves with the bytes as they arrive', async () => {
    const context = await browser.newContext(phone);
    try {
      const page = await context.newPage();
      // A slow line (about 4 MB/s), so the files take a second or two.
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions',
                     { offline: false, latency: 20, downloadThroughput: 4e6, uploadThroughput: 1e6 });
      await page.addInitScript(() => {
        window.__bar = [];
        new MutationObserver(() => {
          const bar = document.getElementById('progress');
          if (bar) window.__bar.push(Number(bar.getAttribute('aria-valuenow')));
        }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-valuenow'] });
      });
      await openGame(page, siteUrl);
      const values = await page.evaluate(() => window.__bar);
      const between = new Set(values.filter((v) => v > 0 && v < 95));
      assert.ok(between.size >= 5, `the bar passes through the middle: ${values.join(' ')}`);
      assert.deepEqual(values, [...values].sort((a, b) => a - b), 'and never goes back');
      assert.equal(values[values.length - 1], 100);
    } finally {
      await context.close();
    }
  });

  test('a new build on the server replaces the cached one by the next visit', { timeout: 120000 }, async () => {
    const copy = mkdtempSync(join(tmpdir(), 'quillop-site-'));
    cpSync(site, copy, { recursive: true });
    const own = await startServer({ root: copy });
    const context = await browser.newContext(phone);
    try {
      const page = await context.newPage();
      await openGame(page, own.url);
      await waitFor(page, () => navigator.serviceWorker.controller !== null, null, 30000);

      // The next build: one file changed, so another version.
      const style = join(copy, 'style.css');
      writeFileSync(style, readFileSync(style, 'utf8') + '/* the next build */\n');
      const listed = spawnSync(process.execPath, [join(repo, 'scripts/site-files.mjs'), copy], { encoding: 'utf8' });
      assert.equal(listed.status, 0, listed.stderr);
      const { version } = JSON.parse(readFileSync(join(copy, 'files.json'), 'utf8'));

      await page.reload();
      await waitFor(page, (v) => (navigator.serviceWorker.controller?.scriptURL || '').endsWith('v=' + v), version, 30000);
      await page.reload();
      await page.waitForFunction(() => window.quillop && window.quillop.ready, null, { timeout: 30000 });
      const served = await page.evaluate(() => fetch('style.css').then((r) => r.text()));
      assert.ok(served.includes('the next build'), 'the new build is what the cache serves');
      assert.deepEqual(await page.evaluate(() => caches.keys()), ['quillop-' + version], 'the old copy is gone');
    } finally {
      await context.close();
      own.server.close();
      rmSync(copy, { recursive: true, force: true });
    }
  });

  // Each way the start can fail, and the word the message must name.
  const failures = [
    { name: 'the packed assets are missing', file: 'quillop.data', route: (r) => r.fulfill({ status: 404, body: '' }), says: 'quillop.data' },
    { name: 'the assets break off mid-way', file: 'quillop.data', route: (r) => r.abort('connectionreset'), says: 'quillop.data' },
    { name: 'the wasm is missing', file: 'quillop.wasm', route: (r) => r.fulfill({ status: 404, body: '' }), says: 'quillop.wasm' },
    { name: 'the script is missing', file: 'quillop.js', route: (r) => r.fulfill({ status: 404, body: '' }), says: 'quillop.js' },
    { name: 'the wasm is damaged', file: 'quillop.wasm', route: (r) => r.fulfill({ status: 200, body: 'not wasm' }), says: 'quillop.wasm' },
    { name: 'the pictures are missing', file: 'sheets/*.webp', route: (r) => r.fulfill({ status: 404, body: '' }), says: '.webp' },
    { name: 'a picture is damaged', file: 'sheets/*.webp', route: (r) => r.fulfill({ status: 200, body: 'not webp' }), says: '.webp' },
    { name: 'the address asks for a scene there is not', query: '?scene=nowhere', says: 'nowhere' },
    { name: 'the address asks for no frames at all', query: '?frames=0', says: 'frames=0' },
    { name: 'the address stops the game after a few frames', query: '?frames=30', says: 'stopped after 30 frames' },
    { name: 'there is no WebGL', init: noWebGL, says: 'WebGL' },
  ];

  // Workers draw through OffscreenCanvas, which goes too.
  function noWebGL() {
    delete window.OffscreenCanvas;
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return /webgl/i.test(kind) ? null : getContext.call(this, kind, ...rest);
    };
  }

  for (const f of failures) {
    test(`a message, not a blank page, when ${f.name}`, async () => {
      const context = await browser.newContext(phone);
      try {
        if (f.init) await context.addInitScript(f.init);
        if (f.file) await context.route('**/' + f.file, f.route);
        const page = await context.newPage();
        await page.goto(siteUrl + (f.query || ''));
        const message = page.locator('#problem');
        await message.waitFor({ state: 'visible', timeout: 20000 });
        const text = await page.locator('#problem-text').innerText();
        assert.ok(text.includes(f.says), `the message names ${f.says}: "${text}"`);
        assert.equal(await page.locator('#loading').isVisible(), false, 'the loading screen makes way');
        await shot(page, 'problem-' + f.name.replace(/\W+/g, '-'));
      } finally {
        await context.close();
      }
    });
  }
});
