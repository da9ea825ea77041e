// The web page in Debian's Chromium (headless), driven by puppeteer-core:
// its pictures, files and keys against the headless runner's.
//
//   ZENOBRA_WEB=build/web ZENOBRA_RUNNER=build/zenobra node --test tests/web/
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {usePage, openPage, ended, temporaryDirectory, headless, differingPixels, press, codeOf, programWaits,
       downloaded, kGfxAnswers, kGfxScript} = require('./support');

const session = usePage();

test('the canvas at chosen frames equals the headless runner\'s --snap', async () => {
  // Frames of one session: the title sliding in and in place, the form
  // sliding in and filled in, the flash back to the title, the fade out.
  const frames = {titleSliding: 25, title: 60, formSliding: 85, formFilled: 125, flash: 160, fadingOut: 450};
  const keys = '<wait:60>' + kGfxScript.replace('<enter><esc>', '<wait:20><enter><wait:200><esc>');
  const directory = temporaryDirectory();
  const snaps = Object.values(frames).flatMap((frame) => ['--snap', `${frame}:${frame}.png`]);
  assert.equal(headless(directory, ['--keys', keys, ...snaps]).status, 0);

  const page = await openPage('?clock=virtual&snap=' + Object.values(frames).join(',') + '&keys=' +
                              encodeURIComponent(keys));
  assert.equal((await ended(page)).exitCode, 0);
  const snapshots = await page.evaluate(() => zenobra.snapshots);
  for (const [name, frame] of Object.entries(frames)) {
    assert.ok(snapshots[frame], `the page kept frame ${frame} (${name})`);
    const file = path.join(directory, `page-${frame}.png`);
    fs.writeFileSync(file, Buffer.from(snapshots[frame].split(',')[1], 'base64'));
    assert.equal(differingPixels(path.join(directory, `${frame}.png`), file), 0, `frame ${frame} (${name})`);
  }
  await page.browserContext().close();
});

// Waits until the canvas shows the picture of the PNG file `want` (its
// newest picture drawn); returns the pixels that differ at the last look.
async function canvasBecomes(page, want, file) {
  let differing = -1;
  for (const end = Date.now() + 15000; differing !== 0 && Date.now() < end;) {
    await page.waitForFunction(() => zenobra.drawn.length > 0 && zenobra.drawn.at(-1) === zenobra.presented.at(-1));
    const url = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
    fs.writeFileSync(file, Buffer.from(url.split(',')[1], 'base64'));
    differing = differingPixels(want, file);
  }
  return differing;
}

test('a form typed with real keys on the real clock leaves the headless runner\'s file, kept over a reload',
     async () => {
  const directory = temporaryDirectory();
  assert.equal(headless(directory, ['--keys', kGfxScript]).status, 0);
  const expected = fs.readFileSync(path.join(directory, 'gfx.app'));
  // The menu at rest, before and after the highlight moved down twice.
  assert.equal(headless(directory, ['--keys', '<wait:60><down><down><wait:60><esc>', '--snap', '55:title.png',
                                    '--snap', '110:moved.png']).status, 0);

  const page = await openPage();
  const cdp = await page.createCDPSession();
  let typed = 0;
  // Each key when the program waits for one, as a person would type.
  async function key(code, keyName) {
    await programWaits(page, typed);
    await press(cdp, code, keyName);
    typed += 1;
  }
  await page.click('#canvas');
  await page.waitForFunction(() => zenobra.idle !== null);
  // The canvas, drawn in the rectangles that changed, is the whole picture.
  assert.equal(await canvasBecomes(page, path.join(directory, 'title.png'), path.join(directory, 'page-title.png')), 0);
  await key('ArrowDown', 'ArrowDown');
  await key('ArrowDown', 'ArrowDown');
  assert.equal(await canvasBecomes(page, path.join(directory, 'moved.png'), path.join(directory, 'page-moved.png')), 0);
  await key('Enter', 'Enter');
  for (const answer of kGfxAnswers) {
    for (const character of answer) await key(codeOf(character), character);
    await key('Enter', 'Enter');
  }
  await key('Enter', 'Enter');
  await key('Escape', 'Escape');
  assert.equal((await ended(page)).exitCode, 0);

  // The download link gives the bytes as written.
  const link = () => downloaded(page, 'gfx.app');
  assert.deepEqual(Buffer.from(await link()), expected);
  await page.reload();
  await page.waitForFunction(() => window.zenobra && window.zenobra.phase === 'ready');
  assert.deepEqual(Buffer.from(await link()), expected);
  await page.browserContext().close();
});

test('a form begun again replaces its file at once, kept so over a reload', async () => {
  // The second run deletes the first one's file and creates it anew, then
  // Ctrl-Break ends it before anything is written.
  const scripts = ['<wait:60>' + kGfxScript, '<wait:60><down><down><enter><wait:60><ctrl-break>'];
  const directory = temporaryDirectory();
  assert.deepEqual(scripts.map((keys) => headless(directory, ['--keys', keys]).status), [0, 255]);
  const expected = fs.readFileSync(path.join(directory, 'gfx.app'));

  const page = await openPage();
  for (const keys of scripts) {
    await page.goto(session.origin + '/?clock=virtual&keys=' + encodeURIComponent(keys));
    await ended(page);
  }
  await page.goto(session.origin + '/');
  await page.waitForFunction(() => window.zenobra && window.zenobra.phase === 'ready');
  const files = await page.evaluate(() => zenobra.files());
  assert.deepEqual(files.map((file) => file.name), ['gfx.app']);
  assert.deepEqual(Buffer.from(files[0].bytes), expected);
  await page.browserContext().close();
});

test('on the real clock the title slides in over the headless runner\'s frames', async (t) => {
  const kSlideEnd = 52;  // the title slides in over frames 1 to 52, then the menu waits
  const directory = temporaryDirectory();
  assert.equal(headless(directory, ['--keys', '<wait:100><esc>', '--trace', 'trace.txt']).status, 0);
  // Up to the slide's end, less the Esc that ends the run (typed in the
  // frame the menu starts waiting in, or later).
  const upToSlideEnd = (lines) =>
    lines.filter((line) => line && Number(line.split(' ')[0]) <= kSlideEnd && !/^\d+ key /.test(line));
  const expected = upToSlideEnd(fs.readFileSync(path.join(directory, 'trace.txt'), 'latin1').split('\n'));

  const page = await openPage('?trace=1');
  const cdp = await page.createCDPSession();
  await page.click('#canvas');
  await page.waitForFunction(() => zenobra.idle !== null, {timeout: 30000});
  await press(cdp, 'Escape', 'Escape');
  assert.equal((await ended(page)).exitCode, 0);
  const run = await page.evaluate(() => ({trace: zenobra.trace, presented: zenobra.presented, drawn: zenobra.drawn}));
  assert.deepEqual(upToSlideEnd(run.trace), expected);
  // Frames go to the page in order; the page draws some of them.
  const presented = run.presented.slice(1);  // after the screen shown before the start
  assert.ok(presented.every((frame, i) => i === 0 || frame >= presented[i - 1]), 'frames in order');
  assert.ok(run.drawn.every((frame) => run.presented.includes(frame)));
  const inSlide = (frames) => frames.filter((frame) => frame >= 1 && frame <= kSlideEnd).length;
  t.diagnostic(`title slide: ${inSlide(presented)} of ${kSlideEnd} frames presented, ${inSlide(run.drawn)} drawn`);
  await page.browserContext().close();
});

test('the key that starts the program holds the title back until it is released', async () => {
  const page = await openPage('?trace=1');
  const cdp = await page.createCDPSession();
  await press(cdp, 'Enter', 'Enter', 0, 'down');
  // While it is down the PC shows DOS's screen, its cursor blinking.
  await page.waitForFunction(() => zenobra.presented.at(-1) >= 20, {timeout: 30000});
  const held = await page.evaluate(() => zenobra.presented.at(-1));
  await press(cdp, 'Enter', 'Enter', 0, 'up');
  await page.waitForFunction(() => zenobra.idle !== null, {timeout: 30000});
  await press(cdp, 'Escape', 'Escape');
  assert.equal((await ended(page)).exitCode, 0);
  const trace = await page.evaluate(() => zenobra.trace);
  const slideStart = Number(trace.find((line) => / out 03D4 0C$/.test(line) && !line.startsWith('0 ')).split(' ')[0]);
  assert.ok(slideStart > held, `the title slides in at frame ${slideStart}, after frame ${held}`);
  await page.browserContext().close();
});

// The window's cases (tests/window/sdl_keyboard_test.cpp) as the browser
// reports the same keys: the same key words, the same port 60h.
const kKeyCases = [
  {name: 'letter', keys: [['KeyA', 'a']], words: [0x1E61], port: 0x9E},
  {name: 'capital', keys: [['KeyA', 'A', 8, 'down']], words: [0x1E41], port: 0x1E},
  {name: 'digit row', keys: [['Digit0', '0']], words: [0x0B30], port: 0x8B},
  {name: 'space', keys: [['Space', ' ']], words: [0x3920], port: 0xB9},
  {name: 'accented letter', keys: [['KeyE', 'é', 0, 'down']], words: [0x1282], port: 0x12},
  {name: 'pound sign', keys: [['Digit3', '£', 8, 'down']], words: [0x049C], port: 0x04},
  {name: 'no code page 437 form', keys: [['KeyE', '€', 0, 'down']], words: [], port: 0x12},
  {name: 'enter', keys: [['Enter', 'Enter']], words: [0x1C0D], port: 0x9C},
  {name: 'keypad enter', keys: [['NumpadEnter', 'Enter', 0, 'down']], words: [0x1C0D], port: 0x1C},
  {name: 'esc', keys: [['Escape', 'Escape', 0, 'down']], words: [0x011B], port: 0x01},
  {name: 'backspace', keys: [['Backspace', 'Backspace', 0, 'down']], words: [0x0E08], port: 0x0E},
  {name: 'tab', keys: [['Tab', 'Tab', 0, 'down']], words: [0x0F09], port: 0x0F},
  {name: 'shift-tab', keys: [['ShiftLeft', 'Shift', 8, 'down'], ['Tab', 'Tab', 8, 'down']], words: [0x0F00], port: 0x0F},
  {name: 'ctrl-h', keys: [['ControlLeft', 'Control', 2, 'down'], ['KeyH', 'h', 2, 'down']], words: [0x2308], port: 0x23},
  {name: 'ctrl-m', keys: [['KeyM', 'm', 2, 'down']], words: [0x320D], port: 0x32},
  {name: 'ctrl-a', keys: [['KeyA', 'a', 2, 'down']], words: [0x1E01], port: 0x1E},
  {name: 'ctrl-z on a layout\'s key', keys: [['KeyW', 'z', 2, 'down']], words: [0x111A], port: 0x11},
  {name: 'ctrl-[', keys: [['BracketLeft', '[', 2, 'down']], words: [0x1A1B], port: 0x1A},
  {name: 'ctrl-shift-a', keys: [['KeyA', 'A', 10, 'down']], words: [0x1E01], port: 0x1E},
  {name: 'alt-x', keys: [['KeyX', 'x', 1, 'down']], words: [0x2D00], port: 0x2D},
  {name: 'alt-f10', keys: [['F10', 'F10', 1, 'down']], words: [0x7100], port: 0x44},
  {name: 'ctrl-up', keys: [['ArrowUp', 'ArrowUp', 2, 'down']], words: [0x8D00], port: 0x48},
  {name: 'up', keys: [['ArrowUp', 'ArrowUp']], words: [0x4800], port: 0xC8},
  {name: 'down', keys: [['ArrowDown', 'ArrowDown', 0, 'down']], words: [0x5000], port: 0x50},
  {name: 'home', keys: [['Home', 'Home', 0, 'down']], words: [0x4700], port: 0x47},
  {name: 'page down', keys: [['PageDown', 'PageDown', 0, 'down']], words: [0x5100], port: 0x51},
  {name: 'delete', keys: [['Delete', 'Delete', 0, 'down']], words: [0x5300], port: 0x53},
  {name: 'F1', keys: [['F1', 'F1', 0, 'down']], words: [0x3B00], port: 0x3B},
  {name: 'F10', keys: [['F10', 'F10', 0, 'down']], words: [0x4400], port: 0x44},
  {name: 'shifted cursor key', keys: [['ArrowUp', 'ArrowUp', 8, 'down']], words: [0x4800], port: 0x48},
  {name: 'keypad up', keys: [['Numpad8', 'ArrowUp', 0, 'down']], words: [0x4800], port: 0x48},
  {name: 'keypad 5 without num lock', keys: [['Numpad5', 'Clear', 0, 'down']], words: [0x4C00], port: 0x4C},
  {name: 'shift gives keypad digits', keys: [['Numpad8', '8', 8, 'down']], words: [0x4838], port: 0x48},
  {name: 'alt 65',
   keys: [['AltLeft', 'Alt', 1, 'down'], ['Numpad6', 'ArrowRight', 1], ['Numpad5', 'Clear', 1], ['AltLeft', 'Alt', 0, 'up']],
   words: [0x0041], port: 0xB8},
  {name: 'alt 256 types nothing',
   keys: [['Numpad2', 'ArrowDown', 1, 'down'], ['Numpad5', 'Clear', 1, 'down'], ['Numpad6', 'ArrowRight', 1, 'down'],
          ['AltLeft', 'Alt', 0, 'up']],
   words: [], port: 0xB8},
  {name: 'shift', keys: [['ShiftLeft', 'Shift', 8, 'down']], words: [], port: 0x2A},
  {name: 'caps lock released', keys: [['CapsLock', 'CapsLock']], words: [], port: 0xBA},
  {name: 'ctrl-pause is ctrl-break', keys: [['Pause', 'Cancel', 2, 'down']], words: [0x0000], port: 0x9C},
];

test('keys with Shift, Ctrl and Alt give the key words the window gives', async () => {
  const page = await openPage('?keytest');
  const cdp = await page.createCDPSession();
  const hex = (words) => words.map((word) => word.toString(16).toUpperCase().padStart(4, '0')).join(' ');
  for (const c of kKeyCases) {
    await page.evaluate(() => zenobra.resetKeys());  // a keyboard of its own, no key held
    for (const [code, key, modifiers, type] of c.keys) await press(cdp, code, key, modifiers || 0, type || 'both');
    const got = await page.evaluate(() => zenobra.keyWords());
    assert.equal(hex(got.words), hex(c.words), c.name);
    assert.equal(got.port.toString(16), c.port.toString(16), c.name + ': port 60h');
  }
  // Pasted text: every character with a code page 437 form, a line break as
  // Enter; the pictures of control codes (♪ 0Dh, ← 1Bh) type nothing.
  await page.evaluate(() => {
    zenobra.resetKeys();
    const data = new DataTransfer();
    data.setData('text/plain', 'a♪é€\r\n←½');
    document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true}));
  });
  assert.equal(hex((await page.evaluate(() => zenobra.keyWords())).words), '1E61 0082 1C0D 00AB');
  assert.deepEqual(page.errors, []);
  await page.browserContext().close();
});

test('the Ctrl-Break button ends the program with 255 and offers to start again', async () => {
  const page = await openPage();
  await page.click('#canvas');
  await page.waitForFunction(() => zenobra.idle !== null, {timeout: 30000});  // the menu waits for a key
  await page.click('#break');
  const result = await ended(page);
  assert.equal(result.exitCode, 255);
  assert.ok(await page.$eval('#ending', (ending) => !ending.hidden && ending.textContent.includes('exit code 255')));
  assert.ok(await page.$eval('#again', (button) => button.offsetParent !== null));
  await page.browserContext().close();
});

test('storage the browser refuses fails the write as a full disk, with the runtime error line', async () => {
  const directory = temporaryDirectory();
  const expected = headless(directory, ['--keys', '<wait:60>' + kGfxScript, '--fail', 'write:101']);
  assert.equal(expected.status, 101);

  const page = await openPage();  // the page's database exists; then the origin's quota is used up
  const cdp = await page.createCDPSession();
  await cdp.send('Storage.overrideQuotaForOrigin', {origin: session.origin, quotaSize: 1});
  await page.goto(session.origin + '/?clock=virtual&keys=' + encodeURIComponent('<wait:60>' + kGfxScript));
  const result = await ended(page);
  assert.equal(result.exitCode, 101);
  assert.equal(result.output, expected.output);
  // The end says what happened in words, besides the program's own line.
  const words = await page.$eval('#ending-text', (text) => text.textContent);
  assert.ok(words.includes(expected.output.trim()) && words.includes('DOS error 101: the disk is full'), words);
  await cdp.send('Storage.overrideQuotaForOrigin', {origin: session.origin});  // the quota as it was
  await page.browserContext().close();
});
