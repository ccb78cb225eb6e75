// The local web server as a host: its static answers and the /api/ hop to a
// world board (`--board`), against a stand-in board on 127.0.0.1. No browser.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startServer } from '../../scripts/serve-web.mjs';

const root = mkdtempSync(join(tmpdir(), 'quillop-serve-'));
let board;
let boardPort;
let site;
let deadSite;
const heard = [];

function listen(server) {
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server.address().port)));
}

before(async () => {
  mkdirSync(join(root, 'site'));
  writeFileSync(join(root, 'site/index.html'), '<!doctype html><title>q</title>');
  writeFileSync(join(root, 'secret.txt'), 'outside the site');
  // Echoes what reached it, so the test sees what the hop passed on.
  board = createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const body = Buffer.concat(chunks).toString();
      heard.push({ method: req.method, url: req.url, headers: req.headers, body });
      res.writeHead(req.method === 'POST' ? 202 : 200, { 'Content-Type': 'application/json', 'X-Board': 'yes' });
      res.end(JSON.stringify({ got: body.length }));
    });
  });
  boardPort = await listen(board);
  site = await startServer({ root: join(root, 'site'), board: `http://127.0.0.1:${boardPort}` });
  // A board address where nothing listens: the port of a server just closed.
  const gone = createServer();
  const gonePort = await listen(gone);
  await new Promise((done) => gone.close(done));
  deadSite = await startServer({ root: join(root, 'site'), board: `http://127.0.0.1:${gonePort}` });
});

after(() => {
  site?.server.close();
  deadSite?.server.close();
  board?.close();
  rmSync(root, { recursive: true, force: true });
});

describe('serve-web', () => {
  test('passes /api/ requests to the board and its answers back, bodies whole', async () => {
    const get = await fetch(site.url + 'api/v1/top/story/all?limit=3');
    assert.equal(get.status, 200);
    assert.equal(get.headers.get('x-board'), 'yes');
    assert.deepEqual(await get.json(), { got: 0 });
    const replay = '# quillop replay 1\n' + 'f 1 t 0 0\n'.repeat(20000);
    const post = await fetch(site.url + 'api/v1/submissions', { method: 'POST', body: replay,
                                                                 headers: { 'Content-Type': 'text/plain' } });
    assert.equal(post.status, 202);
    assert.deepEqual(await post.json(), { got: replay.length });
    const sent = heard.find((h) => h.method === 'POST');
    assert.equal(sent.url, '/api/v1/submissions');
    assert.equal(sent.body, replay);
    assert.equal(sent.headers.host, `127.0.0.1:${boardPort}`);
    assert.equal(sent.headers['x-forwarded-for'], '127.0.0.1');
  });

  test('a board that is down is a 502 the page can read, and the site still answers', async () => {
    const answer = await fetch(deadSite.url + 'api/v1/top/story/all');
    assert.equal(answer.status, 502);
    assert.deepEqual(await answer.json(), { error: 'the board is not answering' });
    assert.equal((await fetch(deadSite.url)).status, 200);
  });

  test('static answers: the site only, and only reads', async () => {
    const cases = [
      ['', 'GET', 200],
      ['index.html', 'HEAD', 200],
      ['index.html', 'POST', 405],
      ['missing.js', 'GET', 404],
      ['..%2fsecret.txt', 'GET', 403],
      ['%2e%2e/secret.txt', 'GET', 404], // the URL's own dot segments go first
      ['%E0%A4%A', 'GET', 400],
    ];
    for (const [path, method, status] of cases) {
      const answer = await fetch(site.url + path, { method });
      assert.equal(answer.status, status, `${method} /${path}`);
      await answer.arrayBuffer();
    }
  });
});
