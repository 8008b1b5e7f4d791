// The browsers the page is tested and measured in, headless, driven by puppeteer-core, which
// downloads none: the system's Chromium (over its DevTools protocol) and Firefox ESR (over
// WebDriver BiDi). NARROWFONT_BROWSER names the engine (chromium or firefox; chromium when unset);
// CHROMIUM and FIREFOX may point at another binary.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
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

function chromiumOptions(profile, sandbox) {
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    // Timers and animation frames at full rate, as in a visible tab.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  if (!sandbox) args.push('--no-sandbox');
  return {
    browser: 'chrome', executablePath: executable('CHROMIUM', ['chromium', 'chromium-browser']),
    args,
  };
}

// Chromium's sandbox needs unprivileged user namespaces or the setuid helper of Debian's
// chromium-sandbox; as root it refuses to start with it at all. The page under test is the
// project's own, served from 127.0.0.1, so where neither is there it runs without, and says so.
let sandboxMissing = process.getuid?.() === 0 ? 'it runs as root' : null;
const noSandboxWords = 'No usable sandbox';

async function launchChromium(profile) {
  if (sandboxMissing === null) {
    try {
      return await puppeteer.launch({ ...chromiumOptions(profile, true), ...launchSettings });
    } catch (error) {
      if (!String(error.message).includes(noSandboxWords)) throw error;
      sandboxMissing = 'unprivileged user namespaces are off and chromium-sandbox is not ' +
                       'installed (scripts/install-deps.sh web-test installs it)';
      console.error(`narrowfont: Chromium runs without its sandbox here: ${sandboxMissing}`);
    }
  }
  return puppeteer.launch({ ...chromiumOptions(profile, false), ...launchSettings });
}

// The flags for a Chromium another program starts (Lighthouse): with its sandbox where it has one,
// as found by starting it once here.
export async function chromiumSandboxFlags() {
  if (sandboxMissing === null) await (await launchBrowser('chromium')).close();
  return sandboxMissing === null ? [] : ['--no-sandbox'];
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

const launchSettings = { headless: true, protocolTimeout: 60000 };

// The browser, with `browser.engine` its engine's name and `browser.downloads` the folder every
// page's downloads land in (see downloaded below). Closing it removes its folders.
export async function launchBrowser(engine = engineName()) {
  const folder = mkdtempSync(join(tmpdir(), `narrowfont-${engine}-`));
  const downloads = join(folder, 'downloads');
  mkdirSync(downloads);
  const profile = join(folder, 'profile');
  let browser;
  try {
    browser = engine === 'firefox'
      ? await puppeteer.launch({ ...firefoxOptions(downloads), ...launchSettings })
      : await launchChromium(profile);
    browser.engine = engine;
    browser.downloads = downloads;
    browser.downloadsBegun = [];
    if (engine === 'chromium') await followChromiumDownloads(browser);
  } catch (error) {
    await browser?.close();
    rmSync(folder, { recursive: true, force: true });
    throw error;
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(folder, { recursive: true, force: true });
  };
  return browser;
}

// Chromium tells when each download begins and ends; each is saved under its own guid, so that
// a file still being written, an earlier one of the same name and a numbered copy are never
// taken for the one asked for.
async function followChromiumDownloads(browser) {
  const session = await browser.target().createCDPSession();
  const byGuid = new Map();
  session.on('Browser.downloadWillBegin', ({ guid, suggestedFilename }) => {
    const download = { name: suggestedFilename, path: join(browser.downloads, guid) };
    download.finished = new Promise((resolve, reject) => {
      download.resolve = resolve;
      download.reject = reject;
    });
    download.finished.catch(() => {});  // asked for or not, a cancelled download is no crash
    byGuid.set(guid, download);
    browser.downloadsBegun.push(download);
  });
  session.on('Browser.downloadProgress', ({ guid, state }) => {
    const download = byGuid.get(guid);
    if (state === 'completed') download?.resolve();
    if (state === 'canceled') download?.reject(new Error(`the download of ${download.name} was cancelled`));
  });
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allowAndName', downloadPath: browser.downloads, eventsEnabled: true,
  });
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Firefox tells its downloads only to the driver's own listeners, so the folder is read: it makes
// the file's final name first, empty, writes into NAME.part beside it and moves that onto it when
// done. A file of that name is complete once it is not empty, no .part file is left and its size
// and time stay as they were from one look to the next.
async function firefoxDownload(browser, name, deadline) {
  const path = join(browser.downloads, name);
  let last = '';
  for (;;) {
    const files = readdirSync(browser.downloads);
    const partial = files.some((file) => file.endsWith('.part'));
    if (files.includes(name) && !partial) {
      const { size, mtimeMs } = statSync(path);
      const now = `${size} ${mtimeMs}`;
      if (size > 0 && now === last) return path;
      last = now;
    } else {
      last = '';
    }
    if (Date.now() > deadline) throw new Error(`no ${name} downloaded (${files.join(', ')})`);
    await pause(50);
  }
}

// The bytes of the download named `name` once the browser has finished it, the oldest of that
// name not yet taken. The file is then removed, so that the next download of that name gets the
// name again rather than a numbered copy. The deadline is one only a hung browser reaches.
export async function downloaded(browser, name, timeout = 60000) {
  const deadline = Date.now() + timeout;
  let path;
  if (browser.engine === 'chromium') {
    let download;
    while (!(download = browser.downloadsBegun.find((d) => d.name === name && !d.taken))) {
      if (Date.now() > deadline) {
        throw new Error(`no ${name} downloaded (begun: ${browser.downloadsBegun.map((d) => d.name).join(', ')})`);
      }
      await pause(50);
    }
    download.taken = true;
    let timer;
    await Promise.race([download.finished, new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error(`${name} never finished downloading`)),
                         deadline - Date.now());
    })]).finally(() => clearTimeout(timer));
    path = download.path;
  } else {
    path = await firefoxDownload(browser, name, deadline);
  }
  const bytes = readFileSync(path);
  rmSync(path);
  return bytes;
}

// The names of the downloads begun and not yet taken by `downloaded`.
export function downloadsWaiting(browser) {
  if (browser.engine === 'chromium') {
    return browser.downloadsBegun.filter((d) => !d.taken).map((d) => d.name);
  }
  return readdirSync(browser.downloads).map((file) => file.replace(/\.part$/, ''))
    .filter((file, i, all) => all.indexOf(file) === i);
}


// Why the tests cannot drive this engine here, in one line, or '' when they can. Firefox before
// ESR 153 (Debian 12's own, without its security updates, has 140) lacks WebDriver BiDi commands
// the driver sends for a page's viewport and time zone; every test would fail on them.
export async function unusableBrowser(engine = engineName()) {
  if (engine !== 'firefox') return '';
  const browser = await launchBrowser(engine);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 1 });
    await page.emulateTimezone('Asia/Kolkata');
    return '';
  } catch (error) {
    const missing = String(error.message).match(/unknown command (\S+)/);
    if (!missing) throw error;
    const driver = JSON.parse(readFileSync(
      new URL('../../node_modules/puppeteer-core/package.json', import.meta.url), 'utf8'));
    const reason = `${await browser.version()} lacks ${missing[1]}, which puppeteer-core ` +
                   `${driver.version} sends: install Debian 12's security update of firefox-esr ` +
                   '(with bookworm-security in the sources: apt-get update && apt-get install firefox-esr)';
    console.error(`narrowfont: the Firefox tests do not run: ${reason}`);
    return reason;
  } finally {
    await browser.close();
  }
}
