// What every browser test file shares: the built site served on 127.0.0.1,
// one headless Chromium, the native build beside it and a scratch folder,
// set up before the file's tests and taken down after them; `onReady` is
// handed them once the browser runs.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from '../../scripts/serve-web.mjs';
import { launchBrowser } from './browser.mjs';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

export function useSite(scratchPrefix, onReady = () => {}) {
  const shared = {
    repo,
    site: process.env.QUILLOP_WEB_SITE || join(repo, 'build-web/site'),
    native: process.env.QUILLOP_NATIVE || join(repo, 'build/quillop'),
    work: mkdtempSync(join(tmpdir(), scratchPrefix)),
    browser: null,
    server: null,
    url: null,
  };
  before(async () => {
    assert.ok(existsSync(join(shared.site, 'index.html')), `no web build in ${shared.site}: run scripts/build-web first`);
    assert.ok(existsSync(shared.native), `no native build at ${shared.native}: build the dev preset first`);
    const started = await startServer({ root: shared.site });
    shared.server = started.server;
    shared.url = started.url;
    shared.browser = await launchBrowser();
    onReady(shared);
  });
  after(async () => {
    await shared.browser?.close();
    shared.server?.close();
    rmSync(shared.work, { recursive: true, force: true });
  });
  return shared;
}
