// Lighthouse (the version pinned in package-lock.json) on a page, in a
// Chromium that puppeteer started: the scores of `categories`, 0-100, and
// the audits that lost points.
'use strict';

const {pathToFileURL} = require('node:url');

async function lighthouse(browser, url, formFactor, categories) {
  // import() does not look on NODE_PATH, where the packages are; require does.
  const load = async (name) => (await import(pathToFileURL(require.resolve(name)))).default;
  const run = await load('lighthouse');
  const config = formFactor === 'desktop' ? await load('lighthouse/core/config/desktop-config.js') : undefined;
  const port = Number(new URL(browser.wsEndpoint()).port);
  const {lhr} = await run(url, {port, logLevel: 'error', onlyCategories: categories}, config);
  const failed = Object.values(lhr.audits).filter((audit) => audit.score !== null && audit.score < 1 &&
                                                             audit.scoreDisplayMode !== 'informative')
      .map((audit) => audit.id);
  const scores = Object.fromEntries(categories.map((id) => [id, Math.round(lhr.categories[id].score * 100)]));
  return {scores, failed, audits: lhr.audits};
}

module.exports = {lighthouse};
