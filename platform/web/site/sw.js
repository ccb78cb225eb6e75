// Keeps a whole copy of the game so it starts without a network. The page
// registers this worker as sw.js?v=<version of the build>; each version has
// its own cache, filled completely before the worker takes over, so a player
// never runs a mix of two builds.
'use strict';

const version = new URL(self.location.href).searchParams.get('v') || 'dev';
const cacheName = 'quillop-' + version;
const scope = new URL(self.registration.scope);
// What a browser shows only when it offers to install the game (the big
// icons, the screenshots) the page never draws: it stays on the server,
// where the browser fetches it when it wants it, and a first visit moves a
// fifth of a megabyte less. The small icon is the page's own (index.html).
const forInstallOnly = (name) =>
  name.startsWith('screenshots/') || (name.startsWith('icons/') && name !== 'icons/icon-192.png');

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const response = await fetch('files.json', { cache: 'no-cache' });
    if (!response.ok) throw new Error('files.json: ' + response.status);
    const list = await response.json();
    const names = Object.keys(list.files || {}).filter((name) => !forInstallOnly(name));
    // The page itself is asked for as the folder, not only as index.html.
    const urls = ['./'].concat(names);
    const cache = await caches.open(cacheName);
    await cache.addAll(urls.map((name) => new Request(name, { cache: 'no-cache' })));
    await cache.put('files.json', new Response(JSON.stringify(list), {
      headers: { 'Content-Type': 'application/json' },
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('quillop-') && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;

  // The file list is how the page learns of a new build: network first.
  if (url.pathname.endsWith('/files.json')) {
    event.respondWith(fetch(request).catch(() => caches.match('files.json', { ignoreSearch: true })));
    return;
  }
  // Everything else is the build this worker was made for: cache first, so
  // a start offline (or on a bad connection) is a start from the cache.
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const hit = await cache.match(request, { ignoreSearch: true });
    if (hit) return hit;
    return fetch(request);
  })());
});
