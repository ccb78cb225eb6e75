#!/usr/bin/env node
// Serves the built web site (build-web/site) on 127.0.0.1 as a static host
// would: the right MIME types (browsers refuse to compile wasm sent as
// anything but application/wasm), brotli (the build's precompressed .br
// copies) or gzip for clients that ask for them, and no
// caching beyond revalidation, so a rebuild shows at the next reload.
// With --board URL, requests under /api/ go on to that world board
// (quillop-board), so the page finds its board at its own origin's /api/v1/,
// as it does behind the reverse proxy of a real deployment.
// Usage: serve-web.mjs [--port N] [--board URL] [SITE_DIR]   (port 0 or none: a free one)
import { createServer, request as httpRequest } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';

export const mimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webp': 'image/webp',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
};

// Text and wasm shrink well; the packed assets are mostly fonts and plists
// and gain too; images (PNG, WebP) are sent as they are.
const compressible = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.wasm', '.data', '.svg', '.txt']);

// `onSent(path, bytes)` hears of every body sent, as it went over the wire.
export function startServer({ root, port = 0, host = '127.0.0.1', board = null, log = () => {}, onSent = () => {} }) {
  const base = resolve(root);
  const gzipCache = new Map();
  const boardUrl = board ? new URL(board) : null;

  // Streams the request to the board and its answer back, untouched but for
  // the hop's own headers; the board caps bodies and times slow clients out.
  function proxy(request, response) {
    const headers = { ...request.headers, host: boardUrl.host };
    delete headers.connection;
    headers['x-forwarded-for'] = request.socket.remoteAddress;
    const upstream = httpRequest(
      { host: boardUrl.hostname, port: boardUrl.port, method: request.method, path: request.url, headers, timeout: 60000 },
      (answer) => {
        const out = { ...answer.headers };
        delete out.connection;
        response.writeHead(answer.statusCode, out);
        answer.pipe(response);
      },
    );
    upstream.on('timeout', () => upstream.destroy(new Error('the board took too long')));
    upstream.on('error', (e) => {
      log(`502 ${request.url}: ${e.message}`);
      if (!response.headersSent) {
        response.writeHead(502, { 'Content-Type': 'application/json' }).end('{"error": "the board is not answering"}\n');
      } else response.destroy();
    });
    request.pipe(upstream);
  }

  async function respond(request, response) {
    if (boardUrl && request.url.startsWith('/api/')) {
      proxy(request, response);
      return;
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch (e) {
      response.writeHead(400).end('bad request\n');
      return;
    }
    let file = normalize(join(base, path));
    if (file !== base && !file.startsWith(base + sep)) {
      response.writeHead(403).end('forbidden\n');
      return;
    }
    let info = await stat(file).catch(() => null);
    if (info && info.isDirectory()) {
      file = join(file, 'index.html');
      info = await stat(file).catch(() => null);
    }
    if (!info || !info.isFile()) {
      log(`404 ${path}`);
      response.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found: ' + path + '\n');
      return;
    }
    const type = extname(file).toLowerCase();
    const tag = '"' + info.size.toString(16) + '-' + Math.floor(info.mtimeMs).toString(16) + '"';
    const headers = {
      'Content-Type': mimeTypes[type] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      ETag: tag,
      'X-Content-Type-Options': 'nosniff',
    };
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, headers).end();
      return;
    }
    let body = await readFile(file);
    const accepts = request.headers['accept-encoding'] || '';
    if (compressible.has(type)) {
      headers.Vary = 'Accept-Encoding';
      // A brotli copy the build left beside the file, as static hosts keep
      // them; otherwise gzip, made here.
      const brotli = /\bbr\b/.test(accepts) ? await readFile(file + '.br').catch(() => null) : null;
      if (brotli) {
        body = brotli;
        headers['Content-Encoding'] = 'br';
      } else if (/\bgzip\b/.test(accepts)) {
        const key = file + tag;
        if (!gzipCache.has(key)) gzipCache.set(key, gzipSync(body, { level: 9 }));
        body = gzipCache.get(key);
        headers['Content-Encoding'] = 'gzip';
      }
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
    if (request.method === 'GET') onSent(path, body.length);
  }

  const server = createServer((request, response) => {
    respond(request, response).catch((e) => {
      log(`500 ${request.url}: ${e.message}`);
      if (!response.headersSent) response.writeHead(500).end();
      else response.destroy();
    });
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const address = server.address();
      resolvePromise({ server, port: address.port, url: `http://${host}:${address.port}/` });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let port = 0;
  let root = 'build-web/site';
  let board = null;
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port' && i + 1 < args.length && /^\d+$/.test(args[i + 1])) port = Number(args[++i]);
    else if (args[i] === '--board' && i + 1 < args.length && /^http:\/\/[^/]+\/?$/.test(args[i + 1])) board = args[++i];
    else if (args[i].startsWith('-')) {
      console.error(`serve-web: unknown option ${args[i]} (usage: serve-web.mjs [--port N] [--board http://HOST:PORT] [SITE_DIR])`);
      process.exit(2);
    } else root = args[i];
  }
  const index = await stat(join(root, 'index.html')).catch(() => null);
  if (!index) {
    console.error(`serve-web: no index.html in ${root} (build it with scripts/build-web)`);
    process.exit(2);
  }
  try {
    const { url } = await startServer({ root, port, board, log: (line) => console.error('serve-web: ' + line) });
    console.log(`serve-web: Quillop at ${url}${board ? ` with the board at ${url}api/v1/` : ''} (Ctrl-C stops)`);
  } catch (e) {
    console.error(`serve-web: cannot listen on 127.0.0.1:${port}: ${e.message}`);
    process.exit(2);
  }
  process.on('SIGINT', () => process.exit(0));
  process.on('SIGTERM', () => process.exit(0));
}
