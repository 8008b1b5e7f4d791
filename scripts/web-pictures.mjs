// The README's pictures of the web page, from the site in WEB_DIR (default build/web), served as
// it is meant to be, in headless Chromium:
//   docs/web-page.png        a laptop's window, 960x720: the name, the picture, the words below
//   docs/web-page-phone.png  a phone held upright, 390 CSS pixels wide at two device pixels each
//   docs/web-try-font.png    the type tester with a sample in yellow on blue at pitch 5, shared
//                            by the address
// Usage: node scripts/web-pictures.mjs [WEB_DIR]
import { launchBrowser } from '../tests/web/browser.mjs';
import { serveFolder } from '../src/hosts/web/serve_site.mjs';

const site = await serveFolder(process.argv[2] ?? 'build/web');
const browser = await launchBrowser('chromium');
const docs = new URL('../docs/', import.meta.url);

// The page at `address` in `viewport`, once its sample is drawn and the clock has moved on.
async function open(viewport, address = '') {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.goto(site.url + address);
  await page.waitForFunction(() => document.documentElement.dataset.sample &&
                                   Number(document.documentElement.dataset.frames) >= 2,
                             { timeout: 10000 });
  return page;
}

try {
  const laptop = await open({ width: 960, height: 720 });
  await laptop.screenshot({ path: new URL('web-page.png', docs).pathname });
  await laptop.close();

  const phone = await open({ width: 390, height: 620, deviceScaleFactor: 2, isMobile: true,
                             hasTouch: true });
  await phone.screenshot({ path: new URL('web-page-phone.png', docs).pathname });
  await phone.close();

  const text = 'Großer Zeichenabstand: Übermaß an Fußnoten\nBox: ┌──┐ │ab│ └──┘  ½ ░▒▓ αβπΣ ≤≥ ±°';
  const sample = `#${new URLSearchParams({ text, pitch: 5, ink: 14, paper: 1, monitor: 0 })}`;
  const tester = await open({ width: 900, height: 720 }, sample);
  const section = await tester.$('#try-font');
  await section.screenshot({ path: new URL('web-try-font.png', docs).pathname });
  await tester.close();
} finally {
  await browser.close();
  await site.close();
}
