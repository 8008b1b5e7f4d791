// The web page's figures, each beside a baseline measured in the same run, as bench/run.sh's
// rows (figure, value, baseline, ratio, goal, verdict; tab-separated), the site served as it is
// meant to be (compressed):
// - page weight: what the page loads to run (index.html and the program's module, as served
//   before the first frame, counted uncompressed, and as sent) against 150 KB, beside every file
//   of the site but the font files and the compressed copies; the one-file page,
//   narrowfont.html, against 200 KB;
// - navigation to first frame, cold (a fresh browser profile each time) and warm (the page
//   loaded before in the same profile), against a bare page that instantiates a minimal
//   WebAssembly module and puts a 640x350 frame from its memory on a canvas, and beside the same
//   page built with a program that only shows a black screen (BLACK_SCREEN_DIR);
// - the longest task on the page's main thread until its sample is drawn, with the CPU 4 times
//   slower (as Lighthouse's phone), against 50 ms (the browser reports only tasks of 50 ms or
//   more: none is "none");
// - Lighthouse's performance score on its mobile profile and on the desktop, against 100;
// - CPU share of the browser while the clock runs, against the bare page redrawing its canvas
//   once a second in the same run (goal: 1.2 times), beside the desktop window's (measured by
//   bench/run.sh under Xvfb and passed as the second argument, a fraction of one core).
// Usage: node bench/web_bench.mjs WEB_DIR [WINDOW_CPU_SHARE [BLACK_SCREEN_DIR]]
import { copyFileSync, cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync,
         statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchBrowser } from '../tests/web/browser.mjs';
import { lighthouseReport } from '../tests/web/lighthouse_run.mjs';
import { serveFolder } from '../tests/web/static_server.mjs';

const [webDir, windowShareText, blackScreenDir] = process.argv.slice(2);
const rounds = Number(process.env.BENCH_ROUNDS ?? 7);
const windowShare = windowShareText ? Number(windowShareText) : null;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
const ms = (value) => `${value.toFixed(1)} ms`;
// Two decimals: an idle browser takes well under one per cent of a core.
const percent = (share) => `${(share * 100).toFixed(2)}%`;
const ratio = (a, b) => (b > 0 ? `${(a / b).toFixed(2)}x` : '-');
const verdict = (ok) => (ok ? 'ok' : 'MISSED');
const rows = [];
const row = (...cells) => rows.push(cells.join('\t'));

// The site beside the bare page, so one server and one browser serve both.
const site = mkdtempSync(join(tmpdir(), 'narrowfont-web-bench-'));
cpSync(webDir, site, { recursive: true });
copyFileSync(new URL('./web/bare.html', import.meta.url), join(site, 'bare.html'));
// (module (memory (export "frame") 14)): 14 pages hold the 640x350 frame's RGBA pixels.
writeFileSync(join(site, 'bare.wasm'), Uint8Array.from([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x05, 0x03, 0x01, 0x00, 0x0e,
  0x07, 0x09, 0x01, 0x05, 0x66, 0x72, 0x61, 0x6d, 0x65, 0x02, 0x00]));
const haveBlackScreen = blackScreenDir && existsSync(join(blackScreenDir, 'index.html'));
if (haveBlackScreen) {
  cpSync(blackScreenDir, join(site, 'black'), { recursive: true });
}
const server = await serveFolder(site);
const browser = await launchBrowser();

// CPU seconds of the browser and every process it started, to the nanosecond: the sum of each
// thread's run time (/proc/PID/task/TID/schedstat). /proc/PID/stat counts in ticks of 10 ms per
// process, as coarse as the whole idle second being measured; threads that end within the window
// are not counted, which a browser at rest rarely has.
function browserCpuSeconds() {
  const root = browser.process().pid;
  const processes = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      processes.set(Number(entry), { parent, threads: readdirSync(`/proc/${entry}/task`) });
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = processes.get(p)?.parent ?? 0) if (p === root) return true;
    return false;
  };
  let nanoseconds = 0;
  for (const [pid, { threads }] of processes) {
    if (!inTree(pid)) continue;
    for (const thread of threads) {
      try {
        nanoseconds += Number(readFileSync(`/proc/${pid}/task/${thread}/schedstat`, 'utf8')
          .split(' ')[0]);
      } catch {
        // gone meanwhile
      }
    }
  }
  return nanoseconds / 1e9;
}

// Navigation to the first frame's mark, in `context` (a browser profile of its own).
async function firstFrameMs(path, context = browser) {
  const page = await context.newPage();
  await page.setViewport({ width: 960, height: 720 });
  await page.goto(server.url + path);
  await page.waitForFunction(() => performance.getEntriesByName('narrowfont-first-frame').length);
  const at = await page.evaluate(() => performance.getEntriesByName('narrowfont-first-frame')[0].startTime);
  await page.close();
  return at;
}

// Cold: a fresh profile each time, nothing kept from before. Warm: the page loaded once before in
// the same profile.
async function coldFirstFrameMs(path) {
  const context = await browser.createBrowserContext();
  try {
    return await firstFrameMs(path, context);
  } finally {
    await context.close();
  }
}
async function warmFirstFrameMs(path) {
  const context = await browser.createBrowserContext();
  try {
    await firstFrameMs(path, context);
    return await firstFrameMs(path, context);
  } finally {
    await context.close();
  }
}

// The longest task of the page's main thread from its start until its sample is drawn and a
// second has passed, the CPU 4 times slower, at a phone's size.
async function longestTaskMs() {
  const page = await browser.newPage();
  await page.setViewport({ width: 412, height: 823, deviceScaleFactor: 1.75, isMobile: true,
                           hasTouch: true });
  await page.emulateCPUThrottling(4);
  await page.evaluateOnNewDocument(() => {
    window.narrowfontLongest = 0;
    new PerformanceObserver((list) => {
      for (const task of list.getEntries()) {
        window.narrowfontLongest = Math.max(window.narrowfontLongest, task.duration);
      }
    }).observe({ type: 'longtask', buffered: true });
  });
  await page.goto(server.url);
  await page.waitForFunction(() => document.documentElement.dataset.sample, { timeout: 30000 });
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const longest = await page.evaluate(() => window.narrowfontLongest);
  await page.close();
  return longest;
}

// The browser's share of one core while the page rests: measured from `settle` seconds after its
// first frame, when the page's start (the module's compilation and its optimisation in the
// background, the type tester's sample), the previous page's closing and the browser's spare
// renderer for the next page are over, for `seconds`.
async function cpuShare(path, settle, seconds) {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720 });
  await page.goto(server.url + path);
  await page.waitForFunction(() => performance.getEntriesByName('narrowfont-first-frame').length);
  await new Promise((resolve) => setTimeout(resolve, settle * 1000));
  const cpu = browserCpuSeconds();
  const wall = performance.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const share = (browserCpuSeconds() - cpu) / ((performance.now() - wall) / 1000);
  await page.close();
  return share;
}

try {
  // Page weight: what reaches the browser before the first frame, uncompressed and as sent, and
  // all files (the font files offered for download, in fonts/, are not the page's, nor is the
  // source archive; nor are the compressed copies).
  const size = (file) => statSync(join(webDir, file)).size;
  const all = readdirSync(webDir).filter((file) => statSync(join(webDir, file)).isFile())
    .filter((file) => file !== 'narrowfont.html' && !/\.(gz|br)$/.test(file))
    .reduce((sum, file) => sum + size(file), 0);
  const sentBefore = server.sent.bytes;
  const filesBefore = server.sent.files.length;
  await firstFrameMs('');
  const sent = server.sent.bytes - sentBefore;
  const toFirstFrame = server.sent.files.slice(filesBefore)
    .map((path) => (path.endsWith('/') ? `${path}index.html` : path))
    .reduce((sum, path) => sum + size(path.slice(1)), 0);
  row('Web page weight, to run', kb(toFirstFrame),
      `sent compressed: ${kb(sent)}; all files of the site: ${kb(all)}`,
      ratio(toFirstFrame, 150000), '<= 150 KB', verdict(toFirstFrame <= 150000));
  const oneFile = size('narrowfont.html');
  row('Web page weight, narrowfont.html', kb(oneFile), '-', ratio(oneFile, 200000), '<= 200 KB',
      verdict(oneFile <= 200000));

  const paths = { page: '', bare: 'bare.html', ...(haveBlackScreen ? { black: 'black/' } : {}) };
  for (const [kind, measure] of [['cold', coldFirstFrameMs], ['warm', warmFirstFrameMs]]) {
    const times = Object.fromEntries(Object.keys(paths).map((who) => [who, []]));
    for (let i = 0; i < rounds; ++i) {
      const order = Object.keys(paths);
      if (i % 2) order.reverse();
      for (const who of order) times[who].push(await measure(paths[who]));
    }
    const a = median(times.page);
    const b = median(times.bare);
    const black = haveBlackScreen
      ? ` (the page with a program showing only a black screen: ${ms(median(times.black))}, ` +
        `${ratio(median(times.black), b)})`
      : '';
    row(`Web page: navigation to first frame, ${kind}`, ms(a),
        `bare WebAssembly page drawing 640x350: ${ms(b)}`, ratio(a, b), '<= 1.5x',
        verdict(a / b <= 1.5) + black);
  }

  const longestRuns = [];
  for (let i = 0; i < 3; ++i) longestRuns.push(await longestTaskMs());
  const longest = median(longestRuns);
  row('Web page: longest main-thread task, CPU 4x slower',
      longest > 0 ? ms(longest) : 'none of 50 ms or more',
      `longest of each run: ${longestRuns.map((t) => (t > 0 ? ms(t) : 'none')).join(', ')}`,
      ratio(longest, 50), '<= 50 ms', verdict(longest <= 50));

  for (const preset of ['mobile', 'desktop']) {
    const report = await lighthouseReport(server.url, preset, ['performance']);
    const score = Math.round(report.categories.performance.score * 100);
    const figures = Object.entries({ FCP: 'first-contentful-paint',
                                     LCP: 'largest-contentful-paint',
                                     TBT: 'total-blocking-time', CLS: 'cumulative-layout-shift' })
      .map(([name, id]) => `${name} ${report.audits[id].displayValue}`);
    row(`Web page: Lighthouse performance, ${preset}`, String(score), figures.join(', '),
        `${(score / 100).toFixed(2)}x`, '100', verdict(score === 100));
  }

  // Alternated, so that neither always runs while the machine is busier; the median of five
  // rounds, as a round now and then catches the browser's own work (its user interface's
  // renderer, a component's timer) of a few milliseconds, as much as the idle page's second.
  const shares = { page: [], bare: [] };
  for (let i = 0; i < 5; ++i) {
    for (const who of i % 2 ? ['bare', 'page'] : ['page', 'bare']) {
      shares[who].push(await cpuShare(who === 'page' ? '' : 'bare.html', 2, 8));
    }
  }
  const running = median(shares.page);
  const idle = median(shares.bare);
  const beside = windowShare === null ? '' : ` (the desktop window: ${percent(windowShare)})`;
  row('Web page: browser CPU while the clock runs', percent(running),
      `bare page redrawing its canvas once a second: ${percent(idle)}`, ratio(running, idle),
      '<= 1.2x', verdict(running <= 1.2 * idle) + beside);
} finally {
  await browser.close();
  await server.close();
  rmSync(site, { recursive: true, force: true });
}
console.log(rows.join('\n'));
