// The web page's figures, each beside a baseline measured in the same run, as bench/run.sh's
// rows (figure, value, baseline, ratio, goal, verdict; tab-separated):
// - page weight: every file of the site, and what the first frame needs, against 150 KB;
// - navigation to first frame against a bare page that draws a black 640x350 canvas, and beside
//   the same page built with a program that only shows a black screen (BLACK_SCREEN_DIR);
// - CPU share of the browser while the clock runs, against the desktop window's (measured by
//   bench/run.sh under Xvfb and passed as the second argument, a fraction of one core).
// Usage: node bench/web_bench.mjs WEB_DIR [WINDOW_CPU_SHARE [BLACK_SCREEN_DIR]]
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync,
         statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launchBrowser } from '../tests/web/browser.mjs';
import { serveFolder } from '../tests/web/static_server.mjs';

const [webDir, windowShareText, blackScreenDir] = process.argv.slice(2);
const rounds = Number(process.env.BENCH_ROUNDS ?? 7);
const windowShare = windowShareText ? Number(windowShareText) : null;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
const ms = (value) => `${value.toFixed(1)} ms`;
const percent = (share) => `${(share * 100).toFixed(1)}%`;
const ratio = (a, b) => (b > 0 ? `${(a / b).toFixed(2)}x` : '-');
const verdict = (ok) => (ok ? 'ok' : 'MISSED');
const rows = [];
const row = (...cells) => rows.push(cells.join('\t'));

// The site beside the bare page, so one server and one browser serve both.
const site = mkdtempSync(join(tmpdir(), 'narrowfont-web-bench-'));
for (const file of readdirSync(webDir)) copyFileSync(join(webDir, file), join(site, file));
copyFileSync(new URL('./web/bare.html', import.meta.url), join(site, 'bare.html'));
const haveBlackScreen = blackScreenDir && existsSync(join(blackScreenDir, 'index.html'));
if (haveBlackScreen) {
  mkdirSync(join(site, 'black'));
  for (const file of readdirSync(blackScreenDir)) {
    copyFileSync(join(blackScreenDir, file), join(site, 'black', file));
  }
}
const server = await serveFolder(site);
const browser = await launchBrowser();

// CPU seconds (user + system) of the browser and every process it started, from /proc.
function browserCpuSeconds() {
  const root = browser.process().pid;
  const stats = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(entry), { parent: Number(fields[1]),
                                 ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = stats.get(p)?.parent ?? 0) if (p === root) return true;
    return false;
  };
  let ticks = 0;
  for (const [pid, { ticks: t }] of stats) if (inTree(pid)) ticks += t;
  return ticks / 100;  // USER_HZ
}

async function firstFrameMs(path) {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720 });
  await page.goto(server.url + path);
  await page.waitForFunction(() => performance.getEntriesByName('narrowfont-first-frame').length);
  const at = await page.evaluate(() => performance.getEntriesByName('narrowfont-first-frame')[0].startTime);
  await page.close();
  return at;
}

async function cpuShare(path, seconds) {
  const page = await browser.newPage();
  await page.setViewport({ width: 960, height: 720 });
  await page.goto(server.url + path);
  await page.waitForFunction(() => performance.getEntriesByName('narrowfont-first-frame').length);
  await new Promise((resolve) => setTimeout(resolve, 500));
  const cpu = browserCpuSeconds();
  const wall = performance.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const share = (browserCpuSeconds() - cpu) / ((performance.now() - wall) / 1000);
  await page.close();
  return share;
}

try {
  // Page weight: all files, and what reaches the browser before the first frame.
  const all = readdirSync(webDir).filter((file) => statSync(join(webDir, file)).isFile()).reduce((sum, file) => sum + statSync(join(webDir, file)).size, 0);
  const before = server.sent.bytes;
  await firstFrameMs('');
  const toFirstFrame = server.sent.bytes - before;
  row('Web page weight, all files', kb(all), `to the first frame: ${kb(toFirstFrame)}`,
      ratio(all, 150000), '<= 150 KB', verdict(all <= 150000));

  const paths = { page: '', bare: 'bare.html', ...(haveBlackScreen ? { black: 'black/' } : {}) };
  const times = Object.fromEntries(Object.keys(paths).map((who) => [who, []]));
  for (let i = 0; i < rounds; ++i) {
    const order = Object.keys(paths);
    if (i % 2) order.reverse();
    for (const who of order) times[who].push(await firstFrameMs(paths[who]));
  }
  const a = median(times.page);
  const b = median(times.bare);
  const black = haveBlackScreen
    ? ` (the page with a program showing only a black screen: ${ms(median(times.black))}, ` +
      `${ratio(median(times.black), b)})`
    : '';
  row('Web page: navigation to first frame', ms(a), `bare black canvas: ${ms(b)}`, ratio(a, b),
      '<= 1.5x', verdict(a / b <= 1.5) + black);

  const seconds = 5;
  const running = await cpuShare('', seconds);
  const idle = await cpuShare('bare.html', seconds);
  const goal = windowShare === null ? '-' : `<= window ${percent(windowShare)}`;
  row('Web page: browser CPU while the clock runs', percent(running),
      `bare canvas page: ${percent(idle)}`, ratio(running, idle), goal,
      windowShare === null ? '(no window figure)' : verdict(running <= windowShare));
} finally {
  await browser.close();
  await server.close();
  rmSync(site, { recursive: true, force: true });
}
console.log(rows.join('\n'));
