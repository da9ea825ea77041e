// What the page's tests share: build/web/ served as a static host serves
// it, one Chromium for each test file, pages of their own, the headless
// runner to compare with, and keys as the browser reports them.
'use strict';

const {before, after} = require('node:test');
const assert = require('node:assert/strict');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const {serve, chromiumArgs} = require('./static_server');

const web = process.env.ZENOBRA_WEB || path.join(__dirname, '../../build/web');
const runner = process.env.ZENOBRA_RUNNER || path.join(__dirname, '../../build/zenobra');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// The graphics artist's form: 16 fields, accented letters in the first two.
const kGfxAnswers = ['Zoë Ångström', 'Çédille', '23', 'Rue Ñandú 5', 'Málaga', 'ESPAÑA', '+34 555',
                     'zoe@example.org', 'Deluxe Paint', 'pixels', 'Amiga 500', '2', 'yes', '', 'Ü', 'ßye'];
const kGfxScript = '<down><down><enter>' + kGfxAnswers.map((answer) => answer + '<enter>').join('') + '<enter><esc>';

const session = {server: null, origin: null, browser: null, web};

// The server and the browser for the tests of one file.
function usePage() {
  before(async () => {
    session.server = await serve(web);
    session.origin = session.server.origin;
    session.browser = await puppeteer.launch({executablePath: chromium, headless: true, args: chromiumArgs()});
  });
  after(async () => {
    if (session.browser) await session.browser.close();
    if (session.server) session.server.close();
    if (!process.env.ZENOBRA_KEEP) for (const directory of temporaryDirectories) fs.rmSync(directory, {recursive: true, force: true});
  });
  return session;
}

// Collects the page's errors, which fail the test at its end (see ended).
function watch(page) {
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  return page;
}

// A page of its own (its own storage, unless `context` is given), ready:
// its errors failing the test. `emulate`: a device of puppeteer's.
async function openPage(query = '', {context, emulate} = {}) {
  context = context || await session.browser.createBrowserContext();
  const page = watch(await context.newPage());
  if (emulate) await page.emulate(emulate);
  await page.goto(session.origin + '/' + query);
  await page.waitForFunction(() => window.zenobra && window.zenobra.phase !== 'loading');
  return page;
}

async function ended(page) {
  await page.waitForFunction(() => window.zenobra.phase === 'ended', {timeout: 60000});
  assert.deepEqual(page.errors, []);
  return page.evaluate(() => ({exitCode: zenobra.exitCode, output: zenobra.output, problem: zenobra.problem}));
}

// A new folder for one test's files, removed when the tests end.
const temporaryDirectories = [];
function temporaryDirectory() {
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'zenobra-web-'));
  temporaryDirectories.push(directory);
  return directory;
}

// The headless runner in `directory`: its exit status and standard output.
function headless(directory, args) {
  const run = spawnSync(runner, ['--headless', ...args], {cwd: directory, encoding: 'latin1'});
  return {status: run.status, output: run.stdout};
}

// The file the headless runner writes for `keys`, and its name.
function runnersFile(keys, name) {
  const directory = temporaryDirectory();
  assert.equal(headless(directory, ['--keys', keys]).status, 0);
  return fs.readFileSync(path.join(directory, name));
}

// The number of pixels in which two PNG files differ (ImageMagick).
function differingPixels(a, b) {
  const run = spawnSync('compare', ['-metric', 'AE', a, b, 'null:'], {encoding: 'utf8'});
  return Number(run.stderr.trim().split(/\s/)[0]);
}

// One key as the browser reports it: KeyboardEvent code and key, with the
// modifiers held (CDP's bits: Alt 1, Ctrl 2, Meta 4, Shift 8).
async function press(cdp, code, key, modifiers = 0, type = 'both') {
  // Enter types a carriage return, as a keyboard's does (and presses a focused button).
  const text = key === 'Enter' && !(modifiers & 3) ? '\r' : [...key].length === 1 && !(modifiers & 3) ? key : undefined;
  if (type !== 'up') await cdp.send('Input.dispatchKeyEvent', {type: text ? 'keyDown' : 'rawKeyDown', code, key, text, modifiers});
  if (type !== 'down') await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', code, key, modifiers});
}

// The KeyboardEvent code of the US key that types `character`, where one does.
function codeOf(character) {
  if (/^[a-z]$/i.test(character)) return 'Key' + character.toUpperCase();
  if (/^[0-9]$/.test(character)) return 'Digit' + character;
  return {' ': 'Space', '@': 'Digit2', '.': 'Period', '+': 'Equal', '-': 'Minus'}[character] || 'KeyE';
}


// Waits until the program (of a run that is on) waits for a key after
// `typed` keys.
function programWaits(page, typed) {
  return page.waitForFunction((n) => zenobra.phase === 'running' && zenobra.idle !== null && zenobra.idle.typed >= n,
                              {timeout: 30000}, typed);
}

// The bytes behind the page's first download link for `name`, once the
// list shows one.
async function downloaded(page, name) {
  await page.waitForFunction((file) => [...document.querySelectorAll('#file-list a')].some((a) => a.download === file),
                             {timeout: 30000, polling: 'mutation'}, name);
  return page.evaluate(async (file) => {
    const anchor = [...document.querySelectorAll('#file-list a')].find((a) => a.download === file);
    return Array.from(new Uint8Array(await (await fetch(anchor.href)).arrayBuffer()));
  }, name);
}

module.exports = {usePage, watch, openPage, ended, temporaryDirectory, headless, runnersFile, differingPixels, press,
                  codeOf, programWaits, downloaded, kGfxAnswers, kGfxScript, session};
