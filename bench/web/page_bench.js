// The web page's costs beside DOSBox-X's WebAssembly build (npm's emulators
// package) running ZENOBRA.COM, in one Debian Chromium (headless), each on
// its own page from its own static server, measured the same way: the bytes
// fetched until the title is at rest (as sent, compressed where the server
// has a compressed copy, and as read), the time from asking for the page to
// its first picture and to the title at rest (the menu waiting for a key),
// the renderer process's CPU from the page's load event to the title at
// rest (the program's start, and the title's slide) and at rest, and its
// private memory at rest. Then the page's frames of the title's slide and
// of the first form's, its renderer's main-thread time phase by phase (the
// menu at rest, the form slide, typing, the white flash, the fade out), and
// Lighthouse's performance score as a phone and as a desktop.
//
//   make bench-web   (node bench/web/page_bench.js WEB ZENOBRA.COM, with
//                     tests/web's and tests/dos/dosbox-x's packages on NODE_PATH)
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const tests = path.join(__dirname, '../../tests/web');
const puppeteer = require('puppeteer-core');
const {serve, chromiumArgs} = require(path.join(tests, 'static_server'));
const {lighthouse} = require(path.join(tests, 'lighthouse'));

const web = process.argv[2] || 'build/web';
const program = process.argv[3] || 'build/dos/ZENOBRA.COM';
const emulators = path.dirname(require.resolve('emulators'));
const kSlideEnd = 52;  // the title slides in over frames 1 to 52
const kRestMs = 10000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// DOSBox-X's page, its emulator and ZENOBRA.COM, in a folder of their own.
function dosboxFolder() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zenobra-bench-dosbox-x-'));
  fs.copyFileSync(path.join(__dirname, 'dosbox-x.html'), path.join(folder, 'index.html'));
  for (const name of ['emulators.js', 'wdosbox-x.js', 'wdosbox-x.wasm']) fs.copyFileSync(path.join(emulators, name), path.join(folder, name));
  fs.copyFileSync(program, path.join(folder, 'ZENOBRA.COM'));
  return folder;
}

// The renderer processes of the browser (pid -> CPU seconds).
async function renderers(browserSession) {
  const {processInfo} = await browserSession.send('SystemInfo.getProcessInfo');
  return new Map(processInfo.filter((p) => p.type === 'renderer').map((p) => [p.id, p.cpuTime]));
}
function privateBytes(pid) {
  const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  return [...rollup.matchAll(/^Private_(?:Clean|Dirty):\s+(\d+) kB/gm)].reduce((sum, m) => sum + Number(m[1]) * 1024, 0);
}

// One page measured: `started(page)` starts the program if it waits for
// that; `firstPicture(page)`, `atRest(page)`: page-side expressions
// resolving to performance.now() times.
async function measure(browser, url, {started, firstPicture, atRest}) {
  const browserSession = await browser.target().createCDPSession();
  const context = await browser.createBrowserContext();
  const before = await renderers(browserSession);
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  const sent = new Map();
  const read = new Map();
  cdp.on('Network.dataReceived', (e) => read.set(e.requestId, (read.get(e.requestId) || 0) + e.dataLength));
  cdp.on('Network.loadingFinished', (e) => sent.set(e.requestId, e.encodedDataLength));
  await page.goto(url);
  const ours = [...(await renderers(browserSession)).keys()].filter((pid) => !before.has(pid));
  const cpu = async () => {
    const now = await renderers(browserSession);
    return ours.reduce((sum, pid) => sum + (now.get(pid) || 0), 0);
  };
  const loadedCpu = await cpu();
  const loaded = Date.now();
  await started(page);
  const times = await page.evaluate(`(async () => {
    const at = async (expression) => { for (;;) { const t = eval(expression); if (t !== null) return t; await new Promise(requestAnimationFrame); } };
    return {navigation: performance.timeOrigin, firstPicture: await at(${JSON.stringify(firstPicture)}), atRest: await at(${JSON.stringify(atRest)})};
  })()`);
  const result = {
    sent: [...sent.values()].reduce((a, b) => a + b, 0),
    read: [...read.values()].reduce((a, b) => a + b, 0),
    firstPicture: times.firstPicture,
    atRest: times.atRest,
  };
  const restStart = await cpu();
  const start = Date.now();
  result.slideCpu = (restStart - loadedCpu) / ((start - loaded) / 1000);
  await sleep(kRestMs);
  result.restCpu = (await cpu() - restStart) / ((Date.now() - start) / 1000);
  result.privateBytes = ours.reduce((sum, pid) => sum + privateBytes(pid), 0);
  await context.close();
  await browserSession.detach();
  return {page, result};
}

async function main() {
  const folder = dosboxFolder();
  const zenobraServer = await serve(web);
  const dosboxServer = await serve(folder);
  const browser = await puppeteer.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
                                          args: chromiumArgs()});
  try {
    // The page: started by a click as soon as it is ready.
    const zenobra = (await measure(browser, zenobraServer.origin + '/', {
      started: async (page) => {
        await page.waitForFunction(() => window.zenobra && zenobra.phase === 'ready');
        await page.click('#start-button');
      },
      firstPicture: 'window.zenobraFirstDrawn || (zenobra.drawn.length ? (window.zenobraFirstDrawn = performance.now()) : null)',
      atRest: 'window.zenobraAtRest || (zenobra.idle ? (window.zenobraAtRest = performance.now()) : null)',
    })).result;
    const dosbox = (await measure(browser, dosboxServer.origin + '/', {
      started: async () => {},
      firstPicture: 'window.dosbox && dosbox.firstFrame',
      atRest: 'window.dosbox && dosbox.menu',
    })).result;

    const kib = (bytes) => (bytes / 1024).toFixed(0) + ' KiB';
    const rows = [
      ['bytes to the title, as sent', kib(zenobra.sent), kib(dosbox.sent)],
      ['bytes to the title, as read', kib(zenobra.read), kib(dosbox.read)],
      ['first picture', zenobra.firstPicture.toFixed(0) + ' ms', dosbox.firstPicture.toFixed(0) + ' ms'],
      ['title at rest', zenobra.atRest.toFixed(0) + ' ms', dosbox.atRest.toFixed(0) + ' ms'],
      ['renderer CPU, loaded to at rest', (100 * zenobra.slideCpu).toFixed(1) + ' %', (100 * dosbox.slideCpu).toFixed(1) + ' %'],
      [`renderer CPU at rest (${kRestMs / 1000} s)`, (100 * zenobra.restCpu).toFixed(1) + ' %', (100 * dosbox.restCpu).toFixed(1) + ' %'],
      ['renderer private memory', (zenobra.privateBytes / 2 ** 20).toFixed(1) + ' MiB', (dosbox.privateBytes / 2 ** 20).toFixed(1) + ' MiB'],
    ];
    console.log(`${'(times from asking for the page)'.padEnd(34)} ${'the page'.padStart(12)} ${'DOSBox-X'.padStart(12)}`);
    for (const [name, ours, theirs] of rows) console.log(`${name.padEnd(34)} ${ours.padStart(12)} ${theirs.padStart(12)}`);

    // The page's frames, of the title's slide and of the first form's, and
    // the renderer's main-thread time (Chromium's TaskDuration) phase by
    // phase: the menu at rest, the form's slide, typing 10 keys a second,
    // the white flash and its fade, the fade out.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(zenobraServer.origin + '/');
    await page.waitForFunction(() => window.zenobra && zenobra.phase === 'ready');
    await page.click('#start-button');
    await page.waitForFunction(() => zenobra.idle !== null);
    // The share of one core the main thread is busy while `work` runs, and
    // for `ms` at least.
    const busyDuring = async (ms, work) => {
      const before = await page.metrics();
      const start = Date.now();
      await work();
      const left = ms - (Date.now() - start);
      if (left > 0) await sleep(left);
      const after = await page.metrics();
      return (100 * (after.TaskDuration - before.TaskDuration) / ((Date.now() - start) / 1000)).toFixed(3) + ' %';
    };
    const phase = (name, share) => console.log(`renderer main thread, ${name}: ${share}`);
    phase(`menu at rest (${kRestMs / 1000} s)`, await busyDuring(kRestMs, async () => {}));
    // The menu's frames pass at once when the key comes: the form slide's
    // are the 51 presented after it.
    const seen = await page.evaluate(() => ({presented: zenobra.presented.length, drawn: zenobra.drawn.length}));
    phase('form slide (0.8 s)', await busyDuring(800, () => page.keyboard.press('Enter')));
    const frames = await page.evaluate((seen, slideEnd) => {
      const count = (list, from, to) => list.filter((frame) => frame >= from && frame <= to).length;
      const form = zenobra.presented.slice(seen.presented);
      return {titlePresented: count(zenobra.presented.slice(1), 1, slideEnd), titleDrawn: count(zenobra.drawn.slice(1), 1, slideEnd),
              formPresented: count(form, form[0], form[0] + 50), formDrawn: count(zenobra.drawn.slice(seen.drawn), form[0], form[0] + 50)};
    }, seen, kSlideEnd);
    await sleep(1000);
    phase('typing, 10 keys a second (3 s)', await busyDuring(3000, async () => {
      for (let i = 0; i < 30; ++i) {
        const next = Date.now() + 100;
        await page.keyboard.press('Key' + String.fromCharCode(65 + i % 26));
        await sleep(next - Date.now());
      }
    }));
    // The other fields, then the prompt at rest.
    await page.keyboard.press('Enter');
    for (let field = 1; field < 16; ++field) {
      await page.keyboard.press('KeyX');
      await page.keyboard.press('Enter');
    }
    await sleep(1500);
    phase('white flash and fade (2.7 s)', await busyDuring(2700, () => page.keyboard.press('Enter')));
    await sleep(1000);
    phase('fade out (2.7 s)', await busyDuring(2700, () => page.keyboard.press('Escape')));
    console.log(`title slide: ${frames.titlePresented} of ${kSlideEnd} frames presented, ${frames.titleDrawn} drawn`);
    console.log(`form slide: ${frames.formPresented} of 51 frames presented, ${frames.formDrawn} drawn`);
    await context.close();

    for (const formFactor of ['mobile', 'desktop']) {
      const {scores, failed} = await lighthouse(browser, zenobraServer.origin + '/', formFactor, ['performance']);
      console.log(`Lighthouse performance, ${formFactor}: ${scores.performance}` + (failed.length ? ` (short: ${failed.join(', ')})` : ''));
    }
  } finally {
    await browser.close();
    zenobraServer.close();
    dosboxServer.close();
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
