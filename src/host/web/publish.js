// The page as a static host serves it: the built files copied from SOURCE
// into TARGET, the large ones under names that carry a hash of their
// content (so that a host may let browsers keep them for ever), the
// references to them in index.html, the manifest and the service worker
// brought up to date, the service worker's cache named after the whole
// build, and beside each file its Brotli and gzip forms for hosts that
// serve those.
//
//   node publish.js SOURCE TARGET
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const [source, target] = process.argv.slice(2);
// The files whose names stay as they are: what a visitor's address names,
// and what the browser fetches by a name it keeps.
const kFixedNames = ['index.html', 'manifest.webmanifest', 'service-worker.js'];
const kHashed = ['page.js', 'zenobra.js', 'zenobra.wasm', 'icon.svg'];
const kHashedName = /^(page|zenobra|icon)\.[0-9a-f]{12}\.(js|wasm|svg)(\.br|\.gz)?$/;

const read = (name) => fs.readFileSync(path.join(source, name));
const hashOf = (data) => crypto.createHash('sha256').update(data).digest('hex').slice(0, 12);

fs.mkdirSync(target, {recursive: true});
// What an earlier build left: the files of this one replace them all.
for (const name of fs.readdirSync(target)) {
  if (kHashedName.test(name) || [...kFixedNames, ...kHashed].some((own) => name.startsWith(own))) fs.rmSync(path.join(target, name));
}

const renamed = {};
const output = {};
for (const name of kHashed) {
  const data = read(name);
  const extension = path.extname(name);
  renamed[name] = path.basename(name, extension) + '.' + hashOf(data) + extension;
  output[renamed[name]] = data;
}
const rename = (text) => text.replace(/\b(page\.js|zenobra\.js|zenobra\.wasm|icon\.svg)\b/g, (name) => renamed[name]);
for (const name of ['index.html', 'manifest.webmanifest']) output[name] = Buffer.from(rename(read(name).toString()));

// The service worker keeps every file of this build, under a cache named
// after all of them together.
const cached = Object.keys(output).filter((name) => name !== 'index.html').sort();
const version = hashOf(Buffer.concat(Object.keys(output).sort().map((name) => output[name])));
output['service-worker.js'] = Buffer.from(read('service-worker.js').toString()
    .replace("'BUILD'", JSON.stringify(version))
    .replace("['FILES']", JSON.stringify(['./', ...cached])));

for (const [name, data] of Object.entries(output)) {
  const file = path.join(target, name);
  fs.writeFileSync(file, data);
  fs.writeFileSync(file + '.gz', zlib.gzipSync(data, {level: 9}));
  fs.writeFileSync(file + '.br', zlib.brotliCompressSync(data, {
    params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length},
  }));
}
