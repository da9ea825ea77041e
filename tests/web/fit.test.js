// The picture at window sizes and screen scales: inside the window, and
// where a whole number of device pixels for each of its pixels fits, drawn
// so, every stroke as wide as the others (the screenshot equals the
// canvas scaled up by that whole number).
// Below a whole factor it is scaled down smoothly to fit.
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {spawnSync} = require('node:child_process');
const {usePage, openPage, ended, temporaryDirectory, differingPixels} = require('./support');

usePage();

// Window (page area) sizes, and the scales of the screens they are on.
const kWindows = [[360, 640], [640, 360], [1280, 800]];
const kScales = [1, 1.25, 1.5, 2];
const kCases = [
  ...kWindows.flatMap(([width, height]) => kScales.map((scale) => ({width, height, scale}))),
  {width: 1920, height: 937, scale: 1, factor: 2},  // a maximised window on a 1920x1080 screen
];

test('the whole picture shows at every size and scale, exact wherever a whole factor fits', async (t) => {
  // The menu at rest (the script runs out there), its picture kept.
  const page = await openPage('?clock=virtual&keys=' + encodeURIComponent('<wait:60>x'));
  await ended(page);
  const directory = temporaryDirectory();
  const canvasFile = path.join(directory, 'canvas.png');
  fs.writeFileSync(canvasFile, Buffer.from((await page.$eval('#canvas', (c) => c.toDataURL('image/png'))).split(',')[1], 'base64'));
  await page.evaluate(() => document.activeElement && document.activeElement.blur());

  for (const c of kCases) {
    const name = `${c.width}x${c.height} at ${c.scale}`;
    // (Chromium's emulated scale alone tells the page nothing: the window's size changes as well.)
    await page.setViewport({width: c.width - 1, height: c.height, deviceScaleFactor: c.scale});
    await page.waitForFunction((w) => window.innerWidth === w, {}, c.width - 1);
    await page.setViewport({width: c.width, height: c.height, deviceScaleFactor: c.scale});
    await page.waitForFunction((w, h) => window.innerWidth === w && window.innerHeight === h, {}, c.width, c.height);
    // The resize event comes with the next animation frame.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await page.evaluate(() => window.scrollTo(0, 0));
    const box = await page.$eval('#canvas', (canvas) => {
      const r = canvas.getBoundingClientRect();
      return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, smooth: canvas.classList.contains('smooth'),
              viewWidth: document.documentElement.clientWidth, viewHeight: window.innerHeight,
              room: document.getElementById('stage').clientHeight};
    });
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= box.viewWidth + 1e-6 && box.bottom <= box.viewHeight + 1e-6,
              `${name}: the picture ${JSON.stringify(box)} lies inside the window`);
    const factor = Math.round(box.width * c.scale / 720 * 1000) / 1000;
    if (c.factor) assert.equal(factor, c.factor, `${name}: at ${c.factor}x`);
    // The room above the page's controls (and beside the scroll bar, where
    // the system's scroll bars take room).
    if (box.viewWidth * c.scale < 720 || box.room * c.scale < 400) {
      assert.ok(box.smooth && factor < 1, `${name}: scaled down to fit (${factor})`);
      continue;
    }
    assert.ok(!box.smooth && Number.isInteger(factor) && factor >= 1, `${name}: a whole factor (${factor})`);
    // On whole device pixels, and each of the picture's pixels a square of factor x factor.
    const at = {x: box.left * c.scale, y: box.top * c.scale};
    assert.ok(Math.abs(at.x - Math.round(at.x)) < 1e-6 && Math.abs(at.y - Math.round(at.y)) < 1e-6, `${name}: placed on device pixels`);
    const shot = path.join(directory, `shot-${c.width}-${c.height}-${c.scale}.png`);
    await page.screenshot({path: shot});
    const cut = path.join(directory, `cut-${c.width}-${c.height}-${c.scale}.png`);
    const scaled = path.join(directory, `scaled-${factor}.png`);
    spawnSync('convert', [shot, '-crop', `${720 * factor}x${400 * factor}+${Math.round(at.x)}+${Math.round(at.y)}`, '+repage', cut]);
    spawnSync('convert', [canvasFile, '-scale', `${factor * 100}%`, scaled]);
    assert.equal(differingPixels(scaled, cut), 0, `${name}: every pixel a ${factor}x${factor} square`);
    t.diagnostic(`${name}: ${factor}x`);
  }
  await page.browserContext().close();
});
