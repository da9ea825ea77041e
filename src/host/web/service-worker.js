// The page offline: every file of one build kept in a cache named after the
// build, answered from there first. A new build's worker fills its own
// cache, then takes over and removes the caches of the builds before it, so
// that a page never mixes files of two builds. (publish.js fills in the
// build and its files.)
'use strict';

const kBuild = 'BUILD';
const kFiles = ['FILES'];
const kCache = 'zenobra-' + kBuild;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith('zenobra-') && name !== kCache)
                                        .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  // The page is one address whatever its query says.
  const key = request.mode === 'navigate' ? './' : request;
  event.respondWith(caches.open(kCache)
      .then((cache) => cache.match(key, {ignoreSearch: request.mode === 'navigate'}))
      .then((kept) => kept || fetch(request)));
});
