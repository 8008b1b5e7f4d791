// One Lighthouse run from its command line (npm's lighthouse, as package-lock.json pins it) in
// Debian's Chromium (CHROMIUM may name another), for the tests and the benchmarks.
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import { chromiumSandboxFlags } from './browser.mjs';

const lighthouse = createRequire(import.meta.url).resolve('lighthouse/cli/index.js');

// The report (Lighthouse's JSON) of `url` in `categories`, with `preset` 'mobile' (Lighthouse's
// phone with a 4x slower CPU and a slow network, simulated) or 'desktop'.
export async function lighthouseReport(url, preset, categories) {
  const chromeFlags = ['--headless=new', '--disable-gpu', '--no-first-run',
                       ...(await chromiumSandboxFlags())];
  const work = mkdtempSync(join(tmpdir(), 'narrowfont-lighthouse-'));
  const output = join(work, 'report.json');
  // Lighthouse ends its Chromium with a kill, which leaves the browser's own temporary folders
  // behind: they go in one the run removes.
  const temporary = join(work, 'tmp');
  mkdirSync(temporary);
  try {
    await promisify(execFile)(process.execPath, [
      lighthouse, url, `--only-categories=${categories.join(',')}`, '--output=json',
      `--output-path=${output}`, '--quiet', `--chrome-flags=${chromeFlags.join(' ')}`,
      ...(preset === 'desktop' ? ['--preset=desktop'] : []),
    ], { env: { ...process.env, CHROME_PATH: process.env.CHROMIUM ?? '/usr/bin/chromium',
                TMPDIR: temporary },
         timeout: 240000, maxBuffer: 16 << 20 });
    return JSON.parse(readFileSync(output, 'utf8'));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
