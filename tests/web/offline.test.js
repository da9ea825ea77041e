// The page offline and installed: after one visit it starts with no
// network, "Start again" runs the program again without it, Chromium finds
// it installable, and a new build's files replace the old ones whole.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const {usePage, openPage, ended, programWaits, temporaryDirectory, session} = require('./support');

usePage();

// The built page's files before publish.js named and compressed them.
const kPageFiles = process.env.ZENOBRA_WEB_PAGE || path.join(session.web, '../web-cmake/src/host/web/page');
const kPublish = path.join(__dirname, '../../src/host/web/publish.js');

// The service worker of this page in control, its cache filled.
function controlled(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve, {once: true}));
    }
  });
}
const buildOf = (directory) => /const kBuild = "([0-9a-f]+)"/.exec(fs.readFileSync(path.join(directory, 'service-worker.js'), 'utf8'))[1];

test('after one visit the page starts and starts again offline, and is installable', async () => {
  // (Chromium installs nothing from an incognito context.)
  const page = await openPage('', {context: session.browser.defaultBrowserContext()});
  await controlled(page);
  const cdp = await page.createCDPSession();
  assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);

  await page.setOfflineMode(true);
  const asked = session.server.requests.length;
  await page.reload();
  await page.waitForFunction(() => window.zenobra && zenobra.phase === 'ready');
  for (let run = 0; run < 2; ++run) {
    await page.click(run === 0 ? '#start-button' : '#again');
    await programWaits(page, 0);
    await page.click('#break');
    assert.equal((await ended(page)).exitCode, 255);
  }
  assert.equal(session.server.requests.length, asked, 'nothing was asked of the server');
  await page.close();
});

test('a new build replaces the files of the one before, all of them', async () => {
  // The next build: the same files but for a changed page.js.
  const files = temporaryDirectory();
  fs.cpSync(kPageFiles, files, {recursive: true});
  fs.appendFileSync(path.join(files, 'page.js'), '// the next build\n');
  const next = temporaryDirectory();
  execFileSync(process.execPath, [kPublish, files, next]);

  const page = await openPage();
  await controlled(page);
  const cacheNames = () => page.evaluate(() => caches.keys());
  assert.deepEqual(await cacheNames(), ['zenobra-' + buildOf(session.web)]);
  session.server.serve(next);
  try {
    await page.reload();  // the browser looks for a new service worker
    await page.waitForFunction(async (name) => (await caches.keys()).join() === name, {timeout: 30000},
                               'zenobra-' + buildOf(next));
    await page.reload();
    await page.waitForFunction(() => window.zenobra && zenobra.phase === 'ready');
    const pageScript = fs.readdirSync(next).find((name) => /^page\.[0-9a-f]+\.js$/.test(name));
    assert.ok(await page.$(`script[src="${pageScript}"]`), `the page runs ${pageScript}`);
    assert.deepEqual(page.errors, []);
  } finally {
    session.server.serve(session.web);
  }
  await page.browserContext().close();
});
