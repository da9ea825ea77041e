// The page for a keyboard alone and for a screen reader: Tab leaves the
// picture and goes through the page's controls, no key but Enter or Space
// starts the program, the focus shows; the accessibility tree (Chromium's,
// through puppeteer) names the highlighted role, the field typed with its
// answer and the end; axe-core finds nothing at the start, the title, the
// form and the end.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const {usePage, openPage, ended, press, programWaits} = require('./support');

usePage();

// Every name and text in the accessibility tree, one a line.
async function spoken(page) {
  const lines = [];
  const walk = (node) => {
    if (node.name) lines.push(node.name);
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot({interestingOnly: false}));
  return lines.join('\n');
}
async function hears(page, text) {
  await page.waitForFunction((t) => document.getElementById('screen-text').textContent.includes(t) ||
                                    document.getElementById('ending').textContent.includes(t), {timeout: 30000}, text);
  assert.ok((await spoken(page)).includes(text), `the accessibility tree says "${text}"`);
}

async function axe(page, when) {
  await page.addScriptTag({path: require.resolve('axe-core')});
  const found = await page.evaluate(async () => (await window.axe.run(document)).violations.map(
      (v) => `${v.id}: ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`));
  assert.deepEqual(found, [], `axe-core at ${when}`);
}

const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.textContent.trim());

test('keys alone: Tab goes through the controls, only Enter starts, Tab leaves the running picture', async () => {
  const page = await openPage();
  const cdp = await page.createCDPSession();
  await axe(page, 'the start');
  // Tabs and other keys go round the controls; none starts the program.
  const order = [];
  for (let i = 0; i < 4; ++i) {
    await press(cdp, 'Tab', 'Tab');
    order.push(await focused(page));
  }
  await press(cdp, 'KeyA', 'a');
  await press(cdp, 'Escape', 'Escape');
  assert.deepEqual(order, ['screen', 'start-button', 'fullscreen', 'Files']);
  assert.equal(await page.evaluate(() => zenobra.phase), 'ready');
  // The focus shows.
  assert.notEqual(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'none');
  for (let i = 0; i < 3; ++i) await press(cdp, 'Tab', 'Tab', 8);  // Shift+Tab, back to the picture
  assert.equal(await focused(page), 'screen');
  await press(cdp, 'Enter', 'Enter');
  await programWaits(page, 0);
  await hears(page, 'Menu: C0dER chosen, 1 of 5');
  await axe(page, 'the title');
  await press(cdp, 'ArrowDown', 'ArrowDown');
  await programWaits(page, 1);
  await hears(page, 'Menu: MUzAkdUdE chosen, 2 of 5');
  await press(cdp, 'ArrowUp', 'ArrowUp');
  await programWaits(page, 2);
  await press(cdp, 'Enter', 'Enter');
  await programWaits(page, 3);
  await hears(page, 'i WANNE BE A CODER !!. REAl NAME: ');
  await press(cdp, 'KeyZ', 'Z', 8);
  await press(cdp, 'KeyO', 'o');
  await programWaits(page, 5);
  await hears(page, 'REAl NAME: Zo');
  await axe(page, 'the form');
  // Tab, which the program is never given, leaves the picture for the
  // Ctrl-Break button; Enter there stops the program.
  await press(cdp, 'Tab', 'Tab');
  assert.equal(await focused(page), 'break');
  await press(cdp, 'Enter', 'Enter');
  assert.equal((await ended(page)).exitCode, 255);
  await hears(page, 'stopped with Ctrl-Break (exit code 255)');
  assert.equal(await page.evaluate(() => zenobra.idle.typed), 5, 'the program was given no Tab');
  assert.ok(await page.$eval('#break', (button) => button.disabled), 'no Ctrl-Break after the end');
  await axe(page, 'the end');
  await page.browserContext().close();
});
