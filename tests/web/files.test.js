// The files a person would not want lost: the finished form kept for
// download after the same form is begun again, the list saying which file
// is finished, a file deleted; and two tabs of the page: one runs the
// program at a time, the other can take it over, and every tab's list
// follows what is stored.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const {usePage, openPage, ended, runnersFile, programWaits, downloaded, press, kGfxScript, session} = require('./support');

usePage();

const kFinish = '<wait:60>' + kGfxScript;
const kBeginAgain = '<wait:60><down><down><enter><wait:60><ctrl-break>';

// The list's lines.
const listed = (page) => page.$$eval('#file-list li', (items) => items.map((item) => item.textContent));
async function listSays(page, name, words) {
  await page.waitForFunction((n, w) => [...document.querySelectorAll('#file-list li')].some(
      (item) => item.textContent.startsWith(n) && item.textContent.includes(w)), {timeout: 30000, polling: 'mutation'},
      name, words)
      .catch(async (error) => assert.fail(`the list says "${words}" of ${name}: ${JSON.stringify(await listed(page))}`));
}

// The list is drawn anew as the storage changes: the button of the list as it is now.
async function clickDelete(page, name) {
  await page.waitForFunction((n) => {
    const button = document.querySelector(`#file-list button[aria-label="Delete ${n}"]`);
    return button && !button.disabled;
  }, {timeout: 30000}, name);
  await page.evaluate((n) => document.querySelector(`#file-list button[aria-label="Delete ${n}"]`).click(), name);
}

test('the finished form stays to download after its form is begun again, and a file can be deleted', async () => {
  const expected = runnersFile(kFinish, 'gfx.app');
  const page = await openPage('?clock=virtual&keys=' + encodeURIComponent(kFinish));
  await ended(page);
  await listSays(page, 'gfx.app', 'download the finished form');
  await page.goto(session.origin + '/?clock=virtual&keys=' + encodeURIComponent(kBeginAgain));
  await ended(page);
  // The program's own file is empty again (its rule); the finished one is kept.
  assert.deepEqual(await page.evaluate(() => zenobra.files()), [{name: 'gfx.app', bytes: []}]);
  await listSays(page, 'gfx.app', 'begun again and not finished');
  assert.deepEqual(Buffer.from(await downloaded(page, 'gfx.app')), expected);
  await page.goto(session.origin + '/');
  await page.waitForFunction(() => window.zenobra && zenobra.phase === 'ready');
  assert.deepEqual(Buffer.from(await downloaded(page, 'gfx.app')), expected);

  await clickDelete(page, 'gfx.app');
  await page.waitForFunction(() => document.querySelectorAll('#file-list li').length === 0);
  assert.deepEqual(await page.evaluate(() => zenobra.files()), []);
  await page.reload();
  await page.waitForFunction(() => window.zenobra && zenobra.phase === 'ready');
  assert.deepEqual(await listed(page), []);
  assert.ok(await page.$eval('#files-empty', (p) => !p.hidden));
  await page.browserContext().close();
});

test('two tabs: one runs the program, the other offers to take it over; both lists follow the storage', async () => {
  const context = await session.browser.createBrowserContext();
  const first = await openPage('?clock=virtual&keys=' + encodeURIComponent(kFinish), {context});
  await ended(first);
  const finished = await downloaded(first, 'gfx.app');

  // The first tab runs the program (on the real clock); the second sees its
  // file and that the program runs there.
  await first.goto(session.origin + '/');
  await first.waitForFunction(() => zenobra.phase === 'ready');
  await first.click('#start-button');
  await programWaits(first, 0);
  const second = await openPage('', {context});
  assert.deepEqual(await downloaded(second, 'gfx.app'), finished);
  await second.waitForFunction(() => !document.getElementById('busy').hidden);
  await second.click('#start-button');
  assert.equal(await second.evaluate(() => zenobra.phase), 'ready');

  // Taken over: the first tab's program stops and says why; the second's runs.
  await second.click('#take-over');
  assert.equal((await ended(first)).exitCode, 255);
  assert.match(await first.$eval('#ending-text', (p) => p.textContent), /Another tab took the program over/);
  await programWaits(second, 0);

  // The second tab begins the same form again: its file is emptied in
  // storage; the first tab's list says so and still offers the finished one.
  const cdp = await second.createCDPSession();
  await press(cdp, 'ArrowDown', 'ArrowDown');
  await programWaits(second, 1);
  await press(cdp, 'ArrowDown', 'ArrowDown');
  await programWaits(second, 2);
  await press(cdp, 'Enter', 'Enter');
  await programWaits(second, 3);
  await listSays(first, 'gfx.app', 'unfinished one (0 bytes)');
  assert.deepEqual(await downloaded(first, 'gfx.app'), finished);
  await second.click('#break');
  await ended(second);

  // Deleted in one tab, gone from the other's list.
  await clickDelete(second, 'gfx.app');
  // (A tab behind another draws no animation frames: the wait is on the list's changes.)
  await first.waitForFunction(() => document.querySelectorAll('#file-list li').length === 0,
                              {timeout: 30000, polling: 'mutation'});
  await context.close();
});
