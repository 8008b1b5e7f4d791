// Lighthouse, as people audit pages, against the site served as it is meant to be (compressed),
// in Debian's Chromium, on its mobile profile and on the desktop: full marks in accessibility,
// best practices and SEO. Performance is scored by `make bench`: a loaded test machine cannot
// score it.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, test } from 'node:test';

import { serveFolder } from './static_server.mjs';

const webDir = process.env.NARROWFONT_WEB_DIR;
if (!existsSync(join(webDir ?? '', 'index.html'))) {
  throw new Error(`no web page in ${webDir}: make web builds it (make test does so first)`);
}
const lighthouse = createRequire(import.meta.url).resolve('lighthouse/cli/index.js');
const work = mkdtempSync(join(tmpdir(), 'narrowfont-lighthouse-'));

// The report of one Lighthouse run (`preset` 'mobile' or 'desktop') of `url`.
export async function lighthouseReport(url, preset, categories) {
  const output = join(work, `${preset}-${Date.now()}.json`);
  const chromeFlags = ['--headless=new', '--disable-gpu', '--no-first-run',
                       ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])];
  await promisify(execFile)(process.execPath, [
    lighthouse, url, `--only-categories=${categories.join(',')}`, '--output=json',
    `--output-path=${output}`, '--quiet', `--chrome-flags=${chromeFlags.join(' ')}`,
    ...(preset === 'desktop' ? ['--preset=desktop'] : []),
  ], { env: { ...process.env, CHROME_PATH: process.env.CHROMIUM ?? '/usr/bin/chromium' },
       timeout: 240000, maxBuffer: 16 << 20 });
  return JSON.parse(readFileSync(output, 'utf8'));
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
after(async () => {
  await site?.close();
  rmSync(work, { recursive: true, force: true });
});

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
