// The world board in a phone browser: the site and a real quillop-board
// behind one origin on 127.0.0.1 (the page's board is its own origin's
// /api/v1/), the requests going out through the page's fetch.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, request as httpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from '../../scripts/serve-web.mjs';
import { launchBrowser, phone } from './browser.mjs';
import { Finger, designToPage, dump, intoStoryGame, label, openGame, setHidden, waitFor, waitFrames, waitScene } from './game.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.QUILLOP_WEB_SITE || join(repo, 'build-web/site');
const boardBinary = process.env.QUILLOP_BOARD || join(repo, 'build/quillop-board');
const assets = join(repo, 'build/assets');
const shots = process.env.QUILLOP_WEB_SHOTS || '';
const work = mkdtempSync(join(tmpdir(), 'quillop-web-board-'));

let browser;
let staticSite;
let front;
let board;
let boardPort;
let url;

function listen(server) {
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server.address().port)));
}

// A phone page with World scores on under `name` (URL-encoded), from its
// home screen through Play and Next into a running story game.
async function startStoryGame(name) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  await openGame(page, url + '?board-name=' + name);
  const finger = new Finger(page, await context.newCDPSession(page));
  await waitFor(page, () => window.quillop.dump().labels.some((l) => l.text === 'Daily challenge  >' && l.visible));
  await intoStoryGame(page, finger);
  return { context, page, finger };
}

// Sends each request on to the board (/api/, /healthz, /metrics) or to the site.
function forwarder(sitePort) {
  return createServer((req, res) => {
    const toBoard = req.url.startsWith('/api/') || req.url === '/metrics';
    const out = httpRequest({ host: '127.0.0.1', port: toBoard ? boardPort : sitePort, path: req.url,
                              method: req.method, headers: req.headers }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    out.on('error', () => res.writeHead(502).end());
    req.pipe(out);
  });
}

async function boardRequests(route) {
  const text = await (await fetch(`http://127.0.0.1:${boardPort}/metrics`)).text();
  return text.split('\n').filter((l) => l.startsWith('quillop_board_requests_total{') && l.includes(`route="${route}"`))
    .reduce((sum, l) => sum + Number(l.split(' ').pop()), 0);
}

before(async () => {
  assert.ok(existsSync(join(site, 'index.html')), `no web build in ${site}: run scripts/build-web first`);
  assert.ok(existsSync(boardBinary), `no quillop-board at ${boardBinary}`);
  const probe = createServer();
  boardPort = await listen(probe);
  probe.close();
  board = spawn(boardBinary, ['--db', join(work, 'board.sqlite'), '--listen', `127.0.0.1:${boardPort}`,
                              '--assets', assets, '--verifiers', '1'], { stdio: 'ignore' });
  for (let i = 0; i < 100; ++i) {
    try {
      if ((await fetch(`http://127.0.0.1:${boardPort}/healthz`)).ok) break;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  staticSite = await startServer({ root: site });
  front = forwarder(Number(new URL(staticSite.url).port));
  url = `http://127.0.0.1:${await listen(front)}/`;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  front?.close();
  staticSite?.server.close();
  board?.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
});

describe('the world board in a phone browser', () => {
  test('switched off, the page asks the board for nothing', async () => {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await openGame(page, url);
    await waitFor(page, () => window.quillop.dump().frame >= 120);
    assert.equal(await boardRequests('tickets'), 0);
    await context.close();
  });

  test('with a name the page fetches its tickets, and the world page shows the board at a phone size', async () => {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await openGame(page, url + '?board-name=Web%20Wendy');
    const finger = new Finger(page, await context.newCDPSession(page));
    // The day's ticket in hand brings the daily start onto the home screen.
    await waitFor(page, () => window.quillop.dump().labels.some((l) => l.text === 'Daily challenge  >' && l.visible));
    assert.ok(await boardRequests('tickets') >= 2);

    await finger.tap(0.35 * 169, 0.1 * 300);
    const tab = label(await dump(page), 'HIGHSCORES');
    await finger.tap(tab.x, tab.y);
    const world = label(await dump(page), 'World');
    await finger.tap(world.x, world.y);
    await waitFor(page, () => window.quillop.dump().labels.some((l) => l.text === 'No games on this board yet' && l.visible));
    const png = await page.screenshot();
    if (shots) writeFileSync(join(shots, 'world-empty.png'), png);
    const state = await dump(page);
    assert.equal(state.store.worldName, 'Web Wendy');
    assert.equal(state.store.worldPlayerKey, '(kept)');
    await context.close();
  });

  test('a story game played by touch reaches the board with the score the page showed', { timeout: 240000 }, async () => {
    const { context, page, finger } = await startStoryGame('Touch%20Tina');
    for (let drag = 0; drag < 4; ++drag) {
      const path = [];
      for (let i = 0; i <= 40; ++i) path.push([84.5 + (drag % 2 ? -1 : 1) * (i < 20 ? i : 40 - i) * 2.5, 60]);
      await finger.drag(path);
    }
    await waitScene(page, 'GameOverScene', 180000);
    await waitFor(page, () => window.quillop.dump().labels.some((l) => l.text === 'World board: sent' && l.visible),
                  undefined, 30000);
    const shown = Number(label(await dump(page), (await dump(page)).labels.find((l) => l.text.startsWith('Score: ')).text)
      .text.slice(7).replaceAll('.', ''));
    let entries = [];
    for (let i = 0; i < 100 && !entries.length; ++i) {
      entries = (await (await fetch(`http://127.0.0.1:${boardPort}/api/v1/boards/story/all?limit=10`)).json()).entries;
      if (!entries.length) await new Promise((r) => setTimeout(r, 200));
    }
    assert.deepEqual(entries.map((e) => [e.name, e.score]), [['Touch Tina', shown]]);
    await context.close();
  });

  test('a board game kept when its tab was killed is sent whole when it ends on the next visit', { timeout: 240000 }, async () => {
    const { context, page, finger } = await startStoryGame('Kept%20Kate');
    const path = [];
    for (let i = 0; i <= 40; ++i) path.push([84.5 + (i < 20 ? i : 40 - i) * 2.5, 60]);
    await finger.drag(path);
    const kept = () => page.evaluate(() => new Promise((resolve, reject) => {
      const opening = indexedDB.open('quillop-resume', 1);
      opening.onupgradeneeded = () => opening.result.createObjectStore('games');
      opening.onerror = () => reject(opening.error);
      opening.onsuccess = () => {
        const tx = opening.result.transaction('games', 'readonly');
        const request = tx.objectStore('games').get('inProgress');
        tx.oncomplete = () => { opening.result.close(); resolve(request.result ?? null); };
        tx.onerror = () => reject(tx.error);
      };
    }));
    await setHidden(page, true);
    for (let i = 0; i < 50 && !(await kept()); ++i) await page.waitForTimeout(100);
    assert.match(await kept() ?? '', /^# scene game$/m, 'kept as the board game\'s own replay');
    const cdp = await context.newCDPSession(page);
    const crashed = page.waitForEvent('crash');
    cdp.send('Page.crash').catch(() => {});
    await crashed;

    const again = await context.newPage();
    await openGame(again, url);
    assert.ok(await again.evaluate(() => window.quillop.resumed), 'the kept game is resumed');
    const hand = new Finger(again, await context.newCDPSession(again));
    await hand.tap(84.5, 55);
    await waitScene(again, 'GameOverScene', 180000);
    await waitFor(again, () => window.quillop.dump().labels.some((l) => l.text === 'World board: sent' && l.visible),
                  undefined, 30000);
    const over = await dump(again);
    const shown = Number(over.labels.find((l) => l.text.startsWith('Score: ')).text.slice(7).replaceAll('.', ''));
    let mine = [];
    for (let i = 0; i < 100 && !mine.length; ++i) {
      const { entries } = await (await fetch(`http://127.0.0.1:${boardPort}/api/v1/boards/story/all?limit=100`)).json();
      mine = entries.filter((e) => e.name === 'Kept Kate');
      if (!mine.length) await new Promise((r) => setTimeout(r, 200));
    }
    assert.deepEqual(mine.map((e) => e.score), [shown], 'on the board once, with the score the page showed');
    await context.close();
  });

  test('a phone with no keyboard taps a name in on the game\'s own keys', async () => {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await openGame(page, url);
    const finger = new Finger(page, await context.newCDPSession(page));
    await finger.tap(0.35 * 169, 0.1 * 300);
    const row = label(await dump(page), 'World scores');
    await finger.tap(138, row.y);
    await waitFor(page, () => window.quillop.dump().labels.some((l) => l.text === 'OK' && l.visible));
    const png = await page.screenshot();
    if (shots) writeFileSync(join(shots, 'name-keys.png'), png);
    for (const key of ['W', 'E', 'B', 'space', 'K', 'I', 'X', 'del', 'D', 'OK']) {
      const shown = (await dump(page)).labels.find((l) => l.text === key && l.visible);
      assert.ok(shown, `the key ${key} is up`);
      await finger.tap(shown.x, shown.y);
    }
    await waitFor(page, () => window.quillop.dump().labels.some((l) => l.text === 'Playing as WEB KID' && l.visible));
    const state = await dump(page);
    assert.equal(state.store.worldName, 'WEB KID');
    assert.equal(state.labels.some((l) => l.text === 'OK' && l.visible), false, 'the keys are put away');
    await context.close();
  });

  test('a watched game is the game sent, whatever the pointer does; Escape, P, a touch or Back leave it for the world page', { timeout: 240000 }, async () => {
    const { entries } = await (await fetch(`http://127.0.0.1:${boardPort}/api/v1/boards/story/all?limit=1`)).json();
    assert.equal(entries.length, 1, 'the game sent above is on the board');
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    const finger = new Finger(page, await context.newCDPSession(page));

    // Watched to its end with the pointer roaming over the page (the
    // pointer steers a hero): the game that was sent, to its score.
    await openGame(page, url + '?watch=' + encodeURIComponent(entries[0].id));
    await waitScene(page, 'GameScene');
    for (let i = 0; (await dump(page)).scene === 'GameScene'; ++i) {
      const at = await designToPage(page, 30 + (i * 37) % 110, 40 + (i * 53) % 200);
      await page.mouse.move(at.x, at.y);
      await waitFrames(page, 10);
    }
    await waitScene(page, 'GameOverScene');
    const over = await dump(page);
    const score = Number(over.labels.find((l) => l.text.startsWith('Score: ')).text.slice(7).replaceAll('.', ''));
    assert.equal(score, entries[0].score, 'the watched game ends on the score it was sent with');
    await waitScene(page, 'HomeScene', 30000);

    const leaves = {
      Escape: () => page.keyboard.press('Escape'),
      P: () => page.keyboard.press('KeyP'),
      touch: () => finger.tap(84.5, 150),
      Back: () => page.goBack({ waitUntil: 'commit' }).catch(() => {}),
    };
    for (const [how, leave] of Object.entries(leaves)) {
      await openGame(page, url + '?watch=' + encodeURIComponent(entries[0].id));
      await waitScene(page, 'GameScene');
      await waitFrames(page, 30);
      const before = (await dump(page)).game;
      await leave();
      await waitScene(page, 'HomeScene');
      assert.ok((await dump(page)).labels.some((l) => l.text === 'World' && l.visible), `${how}: the world page`);
      assert.equal(before.paused, false, `${how}: the watched game ran`);
    }
    await context.close();
  });
});
