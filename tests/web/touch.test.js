// A phone (Chromium's emulation of a Pixel 5: a touch screen, no keyboard)
// fills in the coder's form through the on-screen keys and the system
// keyboard's text (typed, composed and corrected as predictive keyboards
// do, and past a field's end) and downloads the file: the headless
// runner's for the same answers.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const {KnownDevices} = require('puppeteer-core');
const {usePage, openPage, ended, runnersFile, programWaits, downloaded} = require('./support');

usePage();

// How each answer is typed: `commit` the text as a keyboard commits it;
// `compose` the steps of a composition before it; `erase` on-screen
// Backspaces after it; `room` the field's length.
const kAnswers = [
  {answer: 'Zoé', compose: ['Z', 'Zo', 'Zoe'], commit: 'Zoé'},  // a suggestion taken
  {answer: 'zz', commit: 'zz'},
  {answer: '23', commit: '23'},
  {answer: 'the street 5', compose: ['t', 'te', 'teh'], commit: 'the', then: ' street 5'},  // corrected
  {answer: 'Málaga', commit: 'Málaga€'},  // the euro sign has no code page 437 form
  {answer: 'ESPAÑA', commit: 'ESPAÑAX', erase: 1},
  {answer: '+34 555', commit: '+34 555'},
  {answer: 'zoe@example.org', commit: 'zoe@example.org'},
  {answer: '', commit: ''},
  {answer: 'p'.repeat(55), commit: 'p'.repeat(60), room: 56, erase: 1},  // past the field's end: the input keeps what fits
  {answer: 'Amiga 500', commit: 'Amiga 500'},
  {answer: 'C, asm', commit: 'C, asm'},
  {answer: 'nights', commit: 'nights'},
  {answer: 'ßye', commit: 'ßye'},
  {answer: 'Ü', commit: 'Ü'},
  {answer: '½ done', commit: '½ done'},
];

test('a phone fills in the coder\'s form with taps and the system keyboard, and downloads the runner\'s file',
     async () => {
  const expected = runnersFile('<enter>' + kAnswers.map((a) => a.answer + '<enter>').join('') + '<enter><esc>',
                               'coder.app');
  const page = await openPage('', {emulate: KnownDevices['Pixel 5']});
  const cdp = await page.createCDPSession();
  await page.tap('#start-button');
  let typed = 0;
  const tapKey = async (code) => {
    await programWaits(page, typed);
    await page.tap(`#touch [data-code=${code}]`);
    typed += 1;
  };
  await programWaits(page, 0);
  // The on-screen keys are there, each large enough for a thumb.
  const sizes = await page.$$eval('#touch button', (buttons) => buttons.map((b) => [b.offsetWidth, b.offsetHeight]));
  assert.ok(sizes.length === 6 && sizes.every(([w, h]) => w >= 44 && h >= 44), JSON.stringify(sizes));

  await tapKey('Enter');  // the first role, the coder's form
  for (const a of kAnswers) {
    await programWaits(page, typed);
    await page.tap('#typing');
    let shown = '';  // what the input holds, as far as code page 437 goes
    const becomes = (text) => {
      // The page gives what differs: Backspaces, then the new characters.
      const now = [...text].filter((c) => c !== '€');
      const before = [...shown];
      let same = 0;
      while (same < now.length && same < before.length && now[same] === before[same]) same += 1;
      typed += before.length - same + now.length - same;
      shown = now.join('');
    };
    for (const step of a.compose || []) {
      await cdp.send('Input.imeSetComposition', {text: step, selectionStart: step.length, selectionEnd: step.length});
      becomes(step);
    }
    if (a.commit) {
      await cdp.send('Input.insertText', {text: a.commit});
      becomes(a.room ? [...a.commit].slice(0, a.room).join('') : a.commit);
      // The input holds what the program holds (and what code page 437 cannot type).
      assert.equal([...await page.$eval('#typing', (input) => input.value)].filter((c) => c !== '€').join(''), shown);
    }
    if (a.then) {
      await cdp.send('Input.insertText', {text: a.then});
      becomes(shown + a.then);
    }
    for (let i = 0; i < (a.erase || 0); ++i) {
      await programWaits(page, typed);
      await page.tap('#touch [data-code=Backspace]');
      becomes([...shown].slice(0, -1).join(''));
    }
    assert.equal(shown, a.answer);
    await tapKey('Enter');
  }
  await tapKey('Enter');  // back to the menu
  await tapKey('Escape');
  assert.equal((await ended(page)).exitCode, 0);
  assert.deepEqual(Buffer.from(await downloaded(page, 'coder.app')), expected);
  await page.browserContext().close();
});
