// The web page's costs in Debian's Chromium (headless): the size of
// build/web/ (raw and gzip), the time to a page ready to start and from the
// start to the first frame of the title's slide, the frames of that slide
// and of the first form's presented and drawn, and the renderer's main-thread time (Chromium's own
// TaskDuration) phase by phase: the menu waiting for a key, the form's slide, typing 10 keys a
// second, the white flash and its fade, and the fade out.
//
//   make web && (cd tests/web && npm ci) && node bench/web/page_bench.js build/web
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require(require.resolve('puppeteer-core', {paths: [path.join(__dirname, '../../tests/web')]}));

const web = process.argv[2] || 'build/web';
const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
const kSlideEnd = 52;  // the title slides in over frames 1 to 52
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function main() {
  let raw = 0;
  let gzip = 0;
  for (const name of fs.readdirSync(web)) {
    const data = fs.readFileSync(path.join(web, name));
    raw += data.length;
    gzip += zlib.gzipSync(data, {level: 9}).length;
  }
  console.log(`${web}: ${raw} bytes, ${gzip} gzipped`);

  const server = http.createServer((request, response) => {
    const file = path.join(web, path.normalize(new URL(request.url, 'http://page').pathname.replace(/\/$/, '/index.html')));
    fs.readFile(file, (error, data) => {
      response.writeHead(error ? 404 : 200, {'content-type': kTypes[path.extname(file)] || 'application/octet-stream'});
      response.end(error ? undefined : data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
                                          args: ['--no-sandbox', '--disable-dev-shm-usage']});
  try {
    const page = await browser.newPage();
    // The share of one core the renderer's main thread is busy while `work`
    // runs and for at least `ms`.
    const busyDuring = async (ms, work) => {
      const before = await page.metrics();
      const start = Date.now();
      await work();
      const left = ms - (Date.now() - start);
      if (left > 0) await sleep(left);
      const after = await page.metrics();
      return (100 * (after.TaskDuration - before.TaskDuration) / ((Date.now() - start) / 1000)).toFixed(3) + '%';
    };
    const busy = (ms) => busyDuring(ms, async () => {});
    const loaded = Date.now();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => window.zenobra && zenobra.phase === 'ready');
    console.log(`ready to start: ${Date.now() - loaded} ms after the page was asked for`);
    console.log(`waiting for the start: ${await busy(5000)} of a core`);
    await page.click('#canvas');
    const started = Date.now();
    await page.waitForFunction(() => zenobra.presented.length > 1);
    console.log(`first frame of the title's slide: ${Date.now() - started} ms after the click`);
    await page.waitForFunction(() => zenobra.idle !== null);
    const frames = await page.evaluate(() => ({presented: zenobra.presented.slice(1), drawn: zenobra.drawn}));
    const inSlide = (list) => list.filter((frame) => frame >= 1 && frame <= kSlideEnd).length;
    console.log(`title slide: ${inSlide(frames.presented)} of ${kSlideEnd} frames presented, ` +
                `${inSlide(frames.drawn)} drawn`);
    await sleep(500);
    console.log(`the menu waiting for a key, 10 s: ${await busy(10000)} of a core`);
    // The first form slides in over the 51 frames after the one Enter is taken in.
    // (The menu's frames pass at once when the key comes: the slide's are
    // those presented after it.)
    const seen = await page.evaluate(() => ({presented: zenobra.presented.length, drawn: zenobra.drawn.length}));
    console.log(`form slide, 0.8 s: ${await busyDuring(800, () => page.keyboard.press('Enter'))} of a core`);
    const form = await page.evaluate((seen) => {
      const presented = zenobra.presented.slice(seen.presented);
      const first = presented[0];
      return {
        presented: presented.filter((f) => f < first + 51).length,
        drawn: zenobra.drawn.slice(seen.drawn).filter((f) => f >= first && f < first + 51).length,
      };
    }, seen);
    console.log(`form slide: ${form.presented} of 51 frames presented, ${form.drawn} drawn`);
    await sleep(1000);
    console.log(`typing, 10 keys a second, 3 s: ${await busyDuring(3000, async () => {
      for (let i = 0; i < 30; ++i) {
        const next = Date.now() + 100;
        await page.keyboard.press('Key' + String.fromCharCode(65 + i % 26));
        await sleep(next - Date.now());
      }
    })} of a core`);
    // The other fields, then the prompt at rest.
    await page.keyboard.press('Enter');
    for (let field = 1; field < 16; ++field) {
      await page.keyboard.press('KeyX');
      await page.keyboard.press('Enter');
    }
    await sleep(1500);
    console.log(`white flash and fade, 2.7 s: ${await busyDuring(2700, () => page.keyboard.press('Enter'))} of a core`);
    await sleep(1000);
    console.log(`the fade out, 2.7 s: ${await busyDuring(2700, () => page.keyboard.press('Escape'))} of a core`);
    await page.waitForFunction(() => zenobra.phase === 'ended');
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
