// The page under a controlled clock, and what its canvas shows, for the tests and benchmarks, in
// the engine NARROWFONT_BROWSER names (browser.mjs).
import { launchBrowser } from './browser.mjs';
import { serveFolder } from './static_server.mjs';

export const width = 640;
export const height = 350;

// Put before the page's own scripts: Date.now, which the program's clock reads, then follows
// window.narrowfontClock. freeze(ms) stops it at a moment; run(ms) lets it go on from one.
const controlledClock = () => {
  const systemNow = Date.now.bind(Date);
  let frozenAt = null;
  let offset = 0;
  Date.now = () => frozenAt ?? systemNow() + offset;
  window.narrowfontClock = {
    freeze(ms) { frozenAt = ms; },
    run(ms) { frozenAt = null; offset = ms - systemNow(); },
  };
};

// The page of `folder` served from 127.0.0.1 (or, with `folder` null, pages opened by URL), in a
// browser of its own, or in `shared`'s, which then stays open when this closes.
export async function openSite(folder, shared = null) {
  const server = folder === null ? null : await serveFolder(folder);
  let browser = shared?.browser;
  try {
    browser ??= await launchBrowser();
  } catch (error) {
    // A browser that cannot start (no usable sandbox, say) fails the tests at once with its own
    // words; the server left open would keep node waiting for ctest's timeout.
    await server?.close();
    throw error;
  }
  return {
    server,
    browser,
    // A fresh page in `timeZone`, its clock frozen at `frozenAt` (ms) before the program starts;
    // `url` another page than the site's.
    async open({ timeZone = 'UTC', frozenAt = null, url = server?.url,
                 viewport = { width: 960, height: 720, deviceScaleFactor: 2 } } = {}) {
      const page = await browser.newPage();
      const problems = [];
      page.on('pageerror', (error) => problems.push(error.message));
      await page.setViewport(viewport);
      await page.emulateTimezone(timeZone);
      await page.evaluateOnNewDocument(controlledClock);
      if (frozenAt !== null) {
        await page.evaluateOnNewDocument((ms) => window.narrowfontClock.freeze(ms), frozenAt);
      }
      await page.goto(url);
      page.problems = problems;
      return page;
    },
    async close() {
      if (!shared) await browser.close();
      await server?.close();
    },
  };
}

// The demonstration in `state`, with the whole page laid out (the sections below the picture
// are laid out once its first frame is on the screen).
export async function waitForState(page, state, timeout = 10000) {
  await page.waitForFunction((s) => document.documentElement.dataset.state === s &&
                                    !document.documentElement.classList.contains('starting') &&
                                    !document.documentElement.classList.contains('later'),
                             { timeout }, state);
}

// The frame's pixels as the canvas shows them, RGBA: for each EGA pixel the device pixel at the
// middle of its block, which lies wholly inside the block where blocks are at least 2 device
// pixels wide and tall (the default viewport's device pixel ratio of 2 sees to that).
export async function canvasPixels(page, x = 0, y = 0, w = width, h = height) {
  const base64 = await page.evaluate((x, y, w, h, frameWidth, frameHeight) => {
    const canvas = document.getElementById('screen');
    const column = (i) => Math.floor((x + i + 0.5) * canvas.width / frameWidth);
    const row = (j) => Math.floor((y + j + 0.5) * canvas.height / frameHeight);
    // Only the device pixels of the region: reading the whole canvas takes long.
    const left = column(0);
    const top = row(0);
    const across = column(w - 1) + 1 - left;
    const shown = canvas.getContext('2d').getImageData(left, top, across, row(h - 1) + 1 - top).data;
    const data = new Uint8Array(w * h * 4);
    for (let j = 0; j < h; ++j) {
      for (let i = 0; i < w; ++i) {
        const at = 4 * ((row(j) - top) * across + column(i) - left);
        data.set(shown.subarray(at, at + 4), 4 * (j * w + i));
      }
    }
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }, x, y, w, h, width, height);
  return new Uint8Array(Buffer.from(base64, 'base64'));
}

export { downloaded, downloadsWaiting } from './browser.mjs';
