// The service worker: the whole game from the cache, so after the first
// visit it starts with no network; and the headers that make the page
// cross-origin isolated (threads) on hosts that cannot send them. The page
// itself is cached at install; the game's files as the page fetches them
// (through this worker), so a first visit downloads each of them once.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'motos-' + VERSION;
const CORE = @CORE@;
// The files of a first visit in English (for the size benchmark).
const FIRST_VISIT = @FIRST_VISIT@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(CORE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const k of await caches.keys()) if (k.startsWith('motos-') && k !== CACHE) await caches.delete(k);
    await self.clients.claim();
  })());
});

function isolated(response) {
  if (!response || response.status === 0 || response.type === 'opaque') return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener('fetch', (event) => {
  const req = event.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  if (req.cache === 'only-if-cached' && req.mode !== 'same-origin') return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page's address carries test parameters: one cached page serves them all.
    const key = req.mode === 'navigate' ? new URL('./', self.location).href : req;
    let res = await cache.match(key, { ignoreSearch: req.mode === 'navigate' });
    if (!res) {
      try {
        res = await fetch(req);
      } catch (e) {
        return new Response('offline and not cached: ' + req.url, { status: 503 });
      }
      // Fonts of another language and the like join the cache once fetched.
      if (res.ok && new URL(req.url).search === '') cache.put(req, res.clone());
    }
    return isolated(res);
  })());
});
