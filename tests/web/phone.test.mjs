// What a phone does to the browser game: its sound queued on the audio
// thread (the same samples as the native mix), a lost WebGL context, the
// phone turned on its side, Back, the screen kept on, a gamepad, the
// full-screen button beside the game and the storage that may be refused.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { phone } from './browser.mjs';
import { Finger, designToPage, dump, inPictures, intoStoryGame, label, openGame, setHidden, waitFor, waitFrames, waitScene } from './game.mjs';
import { useSite } from './site.mjs';

let browser;
let siteUrl;
const shared = useSite('quillop-phone-', (ready) => {
  browser = ready.browser;
  siteUrl = ready.url;
});
const { native, work } = shared;

// Stands in for the parts of a phone headless Chromium lacks: a Wake Lock
// that counts what is held, a gamepad whose buttons the test presses, and
// the storage's answer to persist().
function phoneParts({ persist }) {
  const held = { count: 0 };
  window.__wake = held;
  Object.defineProperty(navigator, 'wakeLock', {
    configurable: true,
    value: {
      request: async () => {
        held.count++;
        const sentinel = new EventTarget();
        sentinel.release = async () => { held.count--; sentinel.dispatchEvent(new Event('release')); };
        return sentinel;
      },
    },
  });
  const pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
  window.__pad = pad;
  navigator.getGamepads = () => [pad];
  if (navigator.storage) {
    navigator.storage.persisted = async () => false;
    navigator.storage.persist = async () => persist;
  }
}

async function openPhone(url, { persist = true, screen = phone } = {}) {
  const context = await browser.newContext(screen);
  await context.addInitScript(phoneParts, { persist });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openGame(page, url);
  return { context, page, errors, finger: new Finger(page, await context.newCDPSession(page)) };
}

const game = async (page) => (await dump(page)).game;

// The touch button, under the pause overlay.
async function resume(finger, page) {
  await finger.tap(84.5, 55);
  await waitFor(page, () => window.quillop.dump().game && !window.quillop.dump().game.paused);
}

describe('the sound, queued on the audio thread', () => {
  test('plays each frame\'s mix exactly as the native build mixes it', { timeout: 120000 }, async () => {
    // A game under its pause overlay: the music plays (the demo is silent).
    const { context, page } = await openPhone(siteUrl + '?seed=2&scene=game');
    await waitFor(page, () => window.Module.quillopAudio && window.Module.quillopAudio.send &&
                  window.Module.quillopAudio.context.state === 'running');
    assert.equal(await page.evaluate(() => window.Module.quillopAudio.node.constructor.name), 'AudioWorkletNode');
    // Every buffer the page hands to the worklet, as sent.
    await page.evaluate(() => {
      const audio = window.Module.quillopAudio;
      const send = audio.send;
      window.__sent = [];
      audio.send = (m, transfer) => {
        if (m && m.left) window.__sent.push({ frame: m.frame, left: Array.from(m.left), right: Array.from(m.right) });
        send(m, transfer);
      };
    });
    await waitFor(page, () => window.__sent.length >= 120, null, 60000);
    const sent = await page.evaluate(() => window.__sent.slice(0, 120));
    await context.close();

    const last = sent[sent.length - 1].frame;
    const wav = join(work, 'game.wav');
    const run = spawnSync(native, ['--headless', '--scene', 'game', '--seed', '2', '--frames', String(last + 1), '--store',
                                   ':memory:', '--audio-out', wav], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    const samples = new Int16Array(readFileSync(wav).buffer.slice(44));
    // As the WAV writer rounds them: a float product, to the nearest even.
    const q = (v) => {
      const x = Math.fround(Math.max(-1, Math.min(1, v)) * 32767);
      return Math.abs(x % 1) === 0.5 ? 2 * Math.round(x / 2) : Math.round(x);
    };
    let sounding = 0;
    for (const buffer of sent) {
      assert.equal(buffer.left.length, 800);
      for (let i = 0; i < 800; ++i) {
        const at = 2 * (buffer.frame * 800 + i);
        if (q(buffer.left[i]) !== samples[at] || q(buffer.right[i]) !== samples[at + 1]) {
          assert.fail(`frame ${buffer.frame}, sample ${i}: browser ${q(buffer.left[i])},${q(buffer.right[i])}, ` +
                      `native ${samples[at]},${samples[at + 1]}`);
        }
        if (buffer.left[i] !== 0) sounding++;
      }
    }
    assert.ok(sounding > 1000, 'the music plays in the compared frames');
  });

  test('the context stops while the page is hidden and plays again when it shows', async () => {
    const { context, page } = await openPhone(siteUrl);
    await waitFor(page, () => window.Module.quillopAudio && window.Module.quillopAudio.context.state === 'running');
    await setHidden(page, true);
    await waitFor(page, () => window.Module.quillopAudio.context.state === 'suspended');
    await setHidden(page, false);
    await waitFor(page, () => window.Module.quillopAudio.context.state === 'running');
    await context.close();
  });
});

describe('a lost WebGL context', () => {
  test('pauses a running game, and once restored draws it again just as it was', { timeout: 60000 }, async () => {
    const { context, page, errors, finger } = await openPhone(siteUrl + '?seed=2&scene=game');
    await resume(finger, page);
    await waitFrames(page, 30);
    const lose = () => page.evaluate(() => {
      window.__lose = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
      window.__lose.loseContext();
    });
    const restore = async () => {
      const back = page.waitForEvent('console', { predicate: (m) => /context is back/.test(m.text()), timeout: 10000 });
      await page.evaluate(() => window.__lose.restoreContext());
      await back;
      await waitFrames(page, 10);
    };
    // Lost while the game runs: it pauses, and goes on where it was.
    await lose();
    await waitFor(page, () => window.quillop.dump().game.paused);
    const lostAt = (await dump(page)).game;
    await waitFrames(page, 10);
    await restore();
    assert.deepEqual((await dump(page)).game, lostAt, 'the paused game is just as it was');
    // Lost and restored under the pause overlay with the page hidden: the
    // same picture, every program and texture made again. Shown, the touch
    // button keeps turning and scaling, so no picture after could be of the
    // moment of one before; hidden, nothing runs, and the restore draws the
    // very frame the page last showed, pixel for pixel.
    await waitFrames(page, 30);
    await setHidden(page, true);
    await waitFrames(page, 5);
    const before = await page.screenshot();
    await lose();
    await waitFrames(page, 10);
    await restore();
    const after = await page.screenshot();
    if (process.env.QUILLOP_WEB_SHOTS) {
      writeFileSync(join(process.env.QUILLOP_WEB_SHOTS, 'context-before.png'), before);
      writeFileSync(join(process.env.QUILLOP_WEB_SHOTS, 'context-after.png'), after);
    }
    const differing = await inPictures(page, [before, after], (contexts) => {
      const [a, z] = contexts.map((g) => g.getImageData(0, 0, g.canvas.width, g.canvas.height).data);
      let off = 0;
      for (let i = 0; i < a.length; i += 4) {
        if (z[i] !== a[i] || z[i + 1] !== a[i + 1] || z[i + 2] !== a[i + 2]) off++;
      }
      return off;
    });
    assert.equal(differing, 0, 'the picture after the restore is the one before');
    await setHidden(page, false);
    await waitFrames(page, 5);
    assert.equal((await game(page)).paused, true, 'shown again, the game waits for the touch button');
    await resume(finger, page);
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('a phone in the hand', () => {
  test('turned on its side the game pauses and asks to be turned back; upright, the touch button resumes', { timeout: 60000 }, async () => {
    const { context, page, finger } = await openPhone(siteUrl + '?seed=2&scene=game');
    await resume(finger, page);
    await page.setViewportSize({ width: 780, height: 390 });
    await waitFor(page, () => window.quillop.dump().game.paused);
    assert.equal(await page.isVisible('#turn'), true);
    await page.setViewportSize(phone.viewport);
    await waitFor(page, () => document.getElementById('turn').hidden);
    await waitFrames(page, 30);
    assert.equal((await game(page)).paused, true, 'upright again, the pause overlay waits');
    await resume(finger, page);
    await context.close();
  });

  test('Back opens the pause menu in a game and stays on the page; the screen stays on only while a game runs', { timeout: 60000 }, async () => {
    const { context, page, finger } = await openPhone(siteUrl + '?seed=2&scene=game');
    const address = page.url();
    await resume(finger, page);
    await waitFor(page, () => window.__wake.count === 1);
    for (let i = 0; i < 2; ++i) {
      await page.goBack({ waitUntil: 'commit' }).catch(() => {});
      await waitFor(page, () => window.quillop.dump().game.paused);
      assert.equal(page.url(), address, 'still on the game\'s page');
      await waitFor(page, () => window.__wake.count === 0);
      await resume(finger, page);
      await waitFor(page, () => window.__wake.count === 1);
    }
    await context.close();
  });

  test('a gamepad steers the hero as the desktop\'s does, and Start pauses', { timeout: 60000 }, async () => {
    const { context, page, finger } = await openPhone(siteUrl + '?seed=2&scene=game');
    await resume(finger, page);
    const x0 = (await game(page)).hero.x;
    await page.evaluate(() => { window.__pad.buttons[15] = { pressed: true, value: 1 }; });
    await waitFrames(page, 20);
    await page.evaluate(() => { window.__pad.buttons[15] = { pressed: false, value: 0 }; });
    await waitFrames(page, 5);
    const x1 = (await game(page)).hero.x;
    assert.ok(x1 > x0 + 5, `the d-pad's right moves the hero right (${x0} -> ${x1})`);
    await page.evaluate(() => { window.__pad.axes[0] = -0.9; });
    await waitFrames(page, 20);
    await page.evaluate(() => { window.__pad.axes[0] = -0.2; });
    await waitFrames(page, 5);
    const x2 = (await game(page)).hero.x;
    assert.ok(x2 < x1 - 5, `the stick moves it left (${x1} -> ${x2})`);
    await waitFrames(page, 10);
    assert.equal((await game(page)).hero.x, x2, 'let go, it stops');
    await page.evaluate(() => { window.__pad.buttons[9] = { pressed: true, value: 1 }; });
    await waitFor(page, () => window.quillop.dump().game.paused);
    await context.close();
  });

  // The score's first digits, the multiplier and the pause button, in design
  // points (x from the left, y from the bottom), which the button must leave alone.
  const covered = [
    { name: 'the score', x0: 0, x1: 55, y0: 288, y1: 300 },
    { name: 'the multiplier', x0: 8, x1: 30, y0: 260, y1: 278 },
    { name: 'the level\'s bar', x0: 100, x1: 136, y0: 288, y1: 300 },
    // Where the pause button answers a finger (TouchBox.h).
    { name: 'the pause button', x0: 169 - 23.25, x1: 169, y0: 300 - 23.25, y1: 300 },
  ];
  for (const viewport of [{ width: 360, height: 640 }, { width: 390, height: 780 }, { width: 412, height: 915 },
    { width: 768, height: 1024 }]) {
    test(`the full-screen button covers nothing of the game at ${viewport.width} x ${viewport.height}`, async () => {
      const { context, page } = await openPhone(siteUrl + '?seed=2&scene=game',
                                                { screen: { ...phone, viewport } });
      const place = await page.evaluate(() => {
        const b = document.getElementById('fullscreen');
        const r = b.getBoundingClientRect();
        const drawn = parseFloat(getComputedStyle(b).getPropertyValue('--drawn'));
        const cx = r.left + r.width / 2 + (parseFloat(getComputedStyle(b).getPropertyValue('--shift')) || 0);
        const cy = r.top + r.height / 2;
        return { place: b.dataset.place, hidden: b.hidden, hit: r.toJSON(), drawn: { left: cx - drawn / 2, right: cx + drawn / 2,
                                                              top: cy - drawn / 2, bottom: cy + drawn / 2 } };
      });
      assert.equal(place.hidden, false);
      assert.ok(place.hit.width >= 44 && place.hit.height >= 44, `a finger's size: ${place.hit.width} x ${place.hit.height}`);
      for (const c of covered) {
        const a = await designToPage(page, c.x0, c.y1);
        const b = await designToPage(page, c.x1, c.y0);
        const overlaps = (r) => r.left < b.x && r.right > a.x && r.top < b.y && r.bottom > a.y;
        assert.ok(!overlaps(place.drawn), `drawn over ${c.name}`);
        if (c.name === 'the pause button') assert.ok(!overlaps(place.hit), `answering touches over ${c.name}`);
        else if (place.place === 'letterbox') assert.ok(!overlaps(place.hit), `answering touches over ${c.name}`);
      }
      await context.close();
    });
  }

  test('where the browser will not keep the records for good, the page says so', async () => {
    for (const persist of [false, true]) {
      const { context, page } = await openPhone(siteUrl, { persist });
      await waitFor(page, () => document.documentElement.dataset.storage !== undefined);
      assert.equal(await page.isVisible('#storage-note'), !persist);
      if (!persist) {
        await page.click('#storage-note');
        assert.equal(await page.isVisible('#storage-note'), false, 'a touch puts it away');
      }
      await context.close();
    }
  });
});

describe('the tab killed in the background', () => {
  // What js/quillop-resume.js keeps, read or written as the page would.
  const kept = (page, text) => page.evaluate((put) => new Promise((resolve, reject) => {
    const opening = indexedDB.open('quillop-resume', 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore('games');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const tx = opening.result.transaction('games', put === undefined ? 'readonly' : 'readwrite');
      const request = put === undefined ? tx.objectStore('games').get('inProgress') : tx.objectStore('games').put(put, 'inProgress');
      tx.oncomplete = () => { opening.result.close(); resolve(put === undefined ? request.result ?? null : null); };
      tx.onerror = () => reject(tx.error);
    };
  }), text);
  // The last frame's drawing figures are the one thing a run undrawn cannot have.
  const withoutDrawing = ({ render, ...rest }) => rest;

  test('the next visit shows the game in progress paused, just as it was; Home gives it up', { timeout: 180000 }, async () => {
    const { context, page, finger } = await openPhone(siteUrl + '?seed=4');
    await intoStoryGame(page, finger);
    await finger.drag([[84.5, 60], [50, 60], [120, 64], [84.5, 60]]);
    await waitFrames(page, 90);
    // Hidden, and the game as it stood then: headless Chromium goes on
    // running the page's frames (it only pretends to hide), so the dump is
    // taken in the same task that hides it.
    const atHide = await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
      return window.quillop.dump();
    });
    assert.equal(atHide.game.paused, true, 'hidden, the game pauses');
    for (let i = 0; i < 50 && !(await kept(page)); ++i) await page.waitForTimeout(100);
    assert.match(await kept(page), /^# quillop replay 1/m, 'the visit is kept as a replay');

    const cdp = await context.newCDPSession(page);
    const crashed = page.waitForEvent('crash');
    cdp.send('Page.crash').catch(() => {});
    await crashed;

    const again = await context.newPage();
    await openGame(again, siteUrl + '?seed=4');
    const resumed = await again.evaluate(() => window.quillop.resumed);
    assert.ok(resumed, 'the kept game is resumed');
    assert.deepEqual(withoutDrawing(resumed), withoutDrawing(atHide), 'the same dump as when the page was hidden');
    await waitFrames(again, 30);
    assert.equal((await dump(again)).game.paused, true, 'shown paused');

    // Given up: Home in the pause menu; nothing is kept after that.
    const home = new Finger(again, await context.newCDPSession(again));
    await home.tap(50.5, 210);
    await waitScene(again, 'HomeScene');
    // At once, not at the next hiding: a reload now must not bring it back.
    for (let i = 0; i < 50 && (await kept(again)); ++i) await again.waitForTimeout(100);
    assert.equal(await kept(again), null);
    await again.reload();
    await again.waitForFunction(() => window.quillop && window.quillop.ready, null, { timeout: 30000 });
    assert.equal(await again.evaluate(() => window.quillop.resumed ?? null), null, 'a fresh start');
    await context.close();
  });

  test('a kept game that no longer reads is dropped with a word, and the game starts afresh', async () => {
    const { context, page } = await openPhone(siteUrl);
    await kept(page, '# quillop replay 1\n# version 0.0.0-gone\n0 tap 1 1\n');
    const warned = page.waitForEvent('console', { predicate: (m) => /kept from the last visit is dropped/.test(m.text()) });
    await page.reload();
    await warned;
    await page.waitForFunction(() => window.quillop && window.quillop.ready, null, { timeout: 30000 });
    assert.equal((await dump(page)).scene, 'HomeScene');
    for (let i = 0; i < 50 && (await kept(page)); ++i) await page.waitForTimeout(100);
    assert.equal(await kept(page), null, 'and it is not offered again');
    await context.close();
  });
});
