// Lighthouse on the page, as a phone and as a desktop: accessibility, best
// practices and SEO without a fault. (Its performance score, a measure of
// speed, is in bench/web.)
'use strict';

const {test} = require('node:test');
const assert = require('node:assert/strict');
const {usePage, session} = require('./support');
const {lighthouse} = require('./lighthouse');

usePage();

const kCategories = ['accessibility', 'best-practices', 'seo'];

for (const formFactor of ['mobile', 'desktop']) {
  test(`Lighthouse as a ${formFactor}: ${kCategories.join(', ')} at 100`, async () => {
    const {scores, failed} = await lighthouse(session.browser, session.origin + '/', formFactor, kCategories);
    assert.deepEqual(scores, Object.fromEntries(kCategories.map((id) => [id, 100])), `audits short of full marks: ${failed}`);
  });
}
