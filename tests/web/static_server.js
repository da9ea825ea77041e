// build/web/ as a static host serves it, on a free port of 127.0.0.1: the
// Brotli or gzip copy of a file where the browser takes one, its type, and
// long caching for the names that carry their content's hash.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};

// Resolves to {origin, close(), requests, serve(directory)}: `requests`
// lists what was asked for; `serve` puts another build in place.
async function serve(directory) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://page').pathname.replace(/\/$/, '/index.html');
    const file = path.join(directory, path.normalize(name));
    requests.push(name);
    const accepted = request.headers['accept-encoding'] || '';
    const encoding = ['br', 'gzip'].find((coding) => accepted.includes(coding) &&
                                                      fs.existsSync(file + (coding === 'br' ? '.br' : '.gz')));
    fs.readFile(encoding ? file + (encoding === 'br' ? '.br' : '.gz') : file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      const headers = {'content-type': kTypes[path.extname(file)] || 'application/octet-stream', 'vary': 'accept-encoding'};
      if (encoding) headers['content-encoding'] = encoding;
      headers['cache-control'] = /\.[0-9a-f]{12}\./.test(name) ? 'public, max-age=31536000, immutable' : 'no-cache';
      response.writeHead(200, headers);
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {origin: `http://127.0.0.1:${server.address().port}`, requests, close: () => server.close(),
          serve: (other) => { directory = other; }};
}

// Chromium as the tests and benchmarks run it: headless, offline but for
// the page (no updates, no sync, no background requests).
function chromiumArgs() {
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-dev-shm-usage'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

module.exports = {serve, chromiumArgs};
