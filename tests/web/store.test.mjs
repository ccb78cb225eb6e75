// The page's records when the browser's storage misbehaves: a write that
// fails, a database that does not answer, a second tab. Each time the game
// plays on, the player reads one line over it while records are not kept,
// and the records are saved once the storage allows it again.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { phone, serveSite } from './browser.mjs';
import { openGame } from './game.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.QUILLOP_WEB_SITE || join(repo, 'build-web/site');

let browser;
let served;
let siteUrl;

before(async () => {
  assert.ok(existsSync(join(site, 'index.html')), `no web build in ${site}: run scripts/build-web first`);
  served = await serveSite(site);
  ({ browser, url: siteUrl } = served);
});

after(() => served?.close());

// The size of the records file as saved in IndexedDB, 0 when none is.
function savedBytes(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/store');
    open.onerror = () => resolve(0);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        resolve(0);
        return;
      }
      const get = db.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/store/quillop.sqlite');
      get.onsuccess = () => {
        db.close();
        resolve(get.result && get.result.contents ? get.result.contents.byteLength : 0);
      };
      get.onerror = () => resolve(0);
    };
  }));
}

function notice(page) {
  return page.evaluate(() => {
    const line = document.getElementById('store-notice');
    return line && !line.hidden ? line.textContent : '';
  });
}

async function waitNotice(page, pattern, timeout = 20000) {
  await page.waitForFunction((source) => {
    const line = document.getElementById('store-notice');
    const text = line && !line.hidden ? line.textContent : '';
    return source === '' ? text === '' : new RegExp(source).test(text);
  }, pattern, { polling: 100, timeout });
}

describe('the records in the browser', () => {
  test('a refused write is said over the game, tried again, and the records are then saved', async () => {
    const context = await browser.newContext(phone);
    try {
      // The first two saves are refused, as a full quota refuses them.
      await context.addInitScript(() => {
        const put = IDBObjectStore.prototype.put;
        let refusals = 2;
        IDBObjectStore.prototype.put = function (...args) {
          if (refusals > 0) {
            refusals -= 1;
            throw new DOMException('the quota is full', 'QuotaExceededError');
          }
          return put.apply(this, args);
        };
      });
      const page = await context.newPage();
      await openGame(page, siteUrl);
      await waitNotice(page, 'Saving failed');
      assert.equal(await savedBytes(page), 0);
      // Retried after a second, then two: no new change is needed for it.
      await waitNotice(page, '', 20000);
      assert.ok((await savedBytes(page)) > 0, 'the records are saved after the refusals');
    } finally {
      await context.close();
    }
  });

  test('a database that does not answer: the game starts on memory, says so, and takes it when it answers', async () => {
    const context = await browser.newContext(phone);
    try {
      // The first open answers only after eight seconds, as one held by
      // another tab at an older version does once that tab lets it go.
      await context.addInitScript(() => {
        const open = IDBFactory.prototype.open;
        let first = true;
        IDBFactory.prototype.open = function (...args) {
          const real = open.apply(this, args);
          if (!first) return real;
          first = false;
          const slow = { onsuccess: null, onerror: null, onupgradeneeded: null, onblocked: null };
          for (const name of ['result', 'error', 'transaction', 'readyState']) {
            Object.defineProperty(slow, name, { get: () => real[name] });
          }
          real.onupgradeneeded = (e) => slow.onupgradeneeded && slow.onupgradeneeded(e);
          real.onerror = (e) => slow.onerror && slow.onerror(e);
          real.onsuccess = (e) => setTimeout(() => slow.onsuccess && slow.onsuccess(e), 8000);
          return slow;
        };
      });
      const page = await context.newPage();
      const opened = Date.now();
      await openGame(page, siteUrl);
      assert.ok(Date.now() - opened < 8000, 'the game did not wait for the database');
      assert.match(await notice(page), /not answering/);
      await waitNotice(page, '', 20000);
      for (let i = 0; i < 50 && (await savedBytes(page)) === 0; ++i) await page.waitForTimeout(100);
      assert.ok((await savedBytes(page)) > 0, 'the store is saved once it answers');
    } finally {
      await context.close();
    }
  });

  test('a second tab says it does not save, and saves once the first one is closed', async () => {
    const context = await browser.newContext(phone);
    try {
      const first = await context.newPage();
      await openGame(first, siteUrl);
      assert.equal(await notice(first), '');
      const second = await context.newPage();
      await openGame(second, siteUrl);
      assert.match(await notice(second), /Another tab keeps the records/);
      await first.close();
      await waitNotice(second, '', 20000);
      assert.ok((await savedBytes(second)) > 0);
      const { store } = await second.evaluate(() => window.quillop.dump());
      assert.equal(store.highScoreListIsFormattedFirstTime, true, 'the records the first tab kept');
    } finally {
      await context.close();
    }
  });
});
