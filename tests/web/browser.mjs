// The browsers the page is tested and measured in, headless, driven by puppeteer-core, which
// downloads none: the system's Chromium (over its DevTools protocol) and Firefox ESR (over
// WebDriver BiDi). NARROWFONT_BROWSER names the engine (chromium or firefox; chromium when unset);
// CHROMIUM and FIREFOX may point at another binary.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const engines = ['chromium', 'firefox'];

export function engineName() {
  const name = process.env.NARROWFONT_BROWSER || 'chromium';
  if (!engines.includes(name)) {
    throw new Error(`NARROWFONT_BROWSER=${name}: not one of ${engines.join(', ')}`);
  }
  return name;
}

function executable(variable, names) {
  if (process.env[variable]) return process.env[variable];
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error(`none of ${names.join(', ')} found: install Debian's package or set ${variable}`);
}

function chromiumOptions(profile) {
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    // Timers and animation frames at full rate, as in a visible tab.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  // Chromium refuses to start as root with its sandbox; the project's users are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return {
    browser: 'chrome', executablePath: executable('CHROMIUM', ['chromium', 'chromium-browser']),
    args,
  };
}

// puppeteer makes Firefox's profile itself (and removes it); downloads go to `downloads` without
// a question, as Chromium's do once told where.
function firefoxOptions(downloads) {
  return {
    browser: 'firefox', executablePath: executable('FIREFOX', ['firefox-esr', 'firefox']),
    extraPrefsFirefox: {
      'browser.download.dir': downloads,
      'browser.download.folderList': 2,
      'browser.download.useDownloadDir': true,
      'browser.download.always_ask_before_handling_new_types': false,
      'browser.download.start_downloads_in_tmp_dir': false,
      // Timers at full rate in a page that has no focus, as in a visible tab.
      'dom.min_background_timeout_value': 4,
    },
  };
}

// The browser, with `browser.engine` its engine's name and `browser.downloads` the folder every
// page's downloads land in (see allowDownloads). Closing it removes its folders.
export async function launchBrowser(engine = engineName()) {
  const folder = mkdtempSync(join(tmpdir(), `narrowfont-${engine}-`));
  const downloads = join(folder, 'downloads');
  mkdirSync(downloads);
  const profile = join(folder, 'profile');
  const options = engine === 'firefox' ? firefoxOptions(downloads) : chromiumOptions(profile);
  let browser;
  try {
    browser = await puppeteer.launch({ ...options, headless: true, protocolTimeout: 60000 });
  } catch (error) {
    rmSync(folder, { recursive: true, force: true });
    throw error;
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(folder, { recursive: true, force: true });
  };
  browser.engine = engine;
  browser.downloads = downloads;
  return browser;
}

// Lets `page` download into its browser's downloads folder (Firefox does from its start).
export async function allowDownloads(page) {
  const browser = page.browser();
  if (browser.engine !== 'chromium') return;
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior',
                     { behavior: 'allow', downloadPath: browser.downloads });
}
