// Lighthouse, as people audit pages, against the site served as it is meant to be (compressed),
// in Debian's Chromium, on its mobile profile and on the desktop: full marks in accessibility,
// best practices and SEO. Performance is scored by `make bench`: a loaded test machine cannot
// score it.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { lighthouseReport } from './lighthouse_run.mjs';
import { serveFolder } from './static_server.mjs';

const webDir = process.env.NARROWFONT_WEB_DIR;
if (!existsSync(join(webDir ?? '', 'index.html'))) {
  throw new Error(`no web page in ${webDir}: make web builds it (make test does so first)`);
}

// The audits that kept a category from full marks, for the message.
function shortfalls(report, category) {
  return report.categories[category].auditRefs
    .map((ref) => report.audits[ref.id])
    .filter((audit) => audit.score !== null && audit.score < 1)
    .map((audit) => `${audit.id} (${audit.score})`);
}

let site;
before(async () => { site = await serveFolder(webDir); });
after(async () => { await site?.close(); });

for (const preset of ['mobile', 'desktop']) {
  test(`Lighthouse on ${preset}: 100 in accessibility, best practices and SEO`, async (t) => {
    const categories = ['accessibility', 'best-practices', 'seo'];
    const report = await lighthouseReport(site.url, preset, categories);
    assert.equal(report.runtimeError, undefined, JSON.stringify(report.runtimeError));
    for (const category of categories) {
      const score = report.categories[category].score;
      t.diagnostic(`${category}: ${Math.round(score * 100)}`);
      assert.equal(score, 1, `${category}: ${shortfalls(report, category).join(', ')}`);
    }
  });
}
