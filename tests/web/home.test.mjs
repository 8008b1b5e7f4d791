// The page as the font's home, in the browser engine NARROWFONT_BROWSER names: what a visitor and
// a shared link see (its name, what it is, how to install each file, the licence, the preview),
// the one file with no link into a site it does not have, the picture's place kept from the start
// at phone, tablet and laptop sizes, the type tester's sample carried by the address, the site's
// compressed copies, and an automated WCAG 2.2 AA and best-practice audit (axe-core) while the
// demonstration runs and after it has ended.
import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync,
         statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';

import { unusableBrowser } from './browser.mjs';
import { openSite, waitForState } from './page_driver.mjs';

const webDir = process.env.NARROWFONT_WEB_DIR;
if (!existsSync(join(webDir ?? '', 'index.html'))) {
  throw new Error(`no web page in ${webDir}: make web builds it (make test does so first)`);
}
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
                               'utf8');
const work = mkdtempSync(join(tmpdir(), 'narrowfont-home-test-'));

// A browser the tests cannot drive here is one line and every test skipped, not a failure each.
const skip = (await unusableBrowser()) || false;
let site;
before(async () => { if (!skip) site = await openSite(webDir); });
after(async () => {
  await site?.close();
  rmSync(work, { recursive: true, force: true });
});

// The names in a tar archive (ustar headers, as git archive writes them).
function tarNames(tar) {
  const names = [];
  for (let at = 0; at + 512 <= tar.length; ) {
    const field = (from, length) => tar.subarray(at + from, at + from + length).toString('latin1')
      .replace(/\0.*$/s, '');
    const name = field(0, 100);
    if (name === '') break;
    const prefix = field(345, 155);
    names.push(prefix ? `${prefix}/${name}` : name);
    at += 512 + Math.ceil(parseInt(field(124, 12), 8) / 512) * 512;
  }
  return names;
}

const sampleDrawn = (page, before = 0) => page.waitForFunction(
  (n) => Number(document.documentElement.dataset.samples ?? 0) > n, { timeout: 10000 }, before);

describe('the home of the font', { skip }, () => {
  test('names the font, says what it is, how to install each file, its licence and source',
       async () => {
    const page = await site.open();
    await waitForState(page, 'running');
    const home = await page.evaluate(() => ({
      headings: [...document.querySelectorAll('h1')].map((h) => h.textContent.trim()),
      // The name and what it is come before the demonstration.
      nameFirst: Boolean(document.querySelector('h1').compareDocumentPosition(
        document.getElementById('screen')) & Node.DOCUMENT_POSITION_FOLLOWING),
      description: document.querySelector('meta[name="description"]')?.content ?? '',
      preview: document.querySelector('meta[property="og:image"]')?.content ?? '',
      icon: document.querySelector('link[rel="icon"]')?.href ?? '',
      install: document.getElementById('get-font').textContent.replace(/\s+/g, ' '),
      licence: document.querySelector('footer a[href="LICENSE.txt"]')?.textContent ?? '',
      source: document.querySelector('footer a[href="narrowfont-source.tar.gz"]')?.textContent ??
              null,
    }));
    assert.deepEqual(home.headings, ['narrowfont']);
    assert.ok(home.nameFirst, 'the heading stands above the demonstration');
    assert.ok(home.description.length >= 50 && home.description.length <= 300, home.description);
    assert.equal(home.preview, 'preview.png');
    assert.match(home.icon, /^data:image\/svg\+xml,/);
    for (const line of ['Linux console', 'setfont narrowfont.psf.gz', 'X11', 'mkfontdir',
                        '69-narrowfont-bitmap.conf', 'Windows', 'narrowfont.fon',
                        '6, 12 or 18 pt', 'macOS', '@font-face', 'narrowfont.woff2']) {
      assert.ok(home.install.includes(line), `the install lines name ${line}`);
    }
    assert.equal(home.licence, 'LICENSE');
    // Built in a git checkout, the site offers the committed source beside the page.
    const archive = join(webDir, 'narrowfont-source.tar.gz');
    if (existsSync(archive)) {
      assert.equal(home.source, 'narrowfont-source.tar.gz');
      const names = tarNames(gunzipSync(readFileSync(archive)));
      for (const name of ['narrowfont/README.md', 'narrowfont/LICENSE', 'narrowfont/Makefile',
                          'narrowfont/src/hosts/web/page/index.html']) {
        assert.ok(names.includes(name), `the source archive holds ${name}`);
      }
      assert.equal(await page.evaluate(async (f) => (await fetch(f)).status,
                                       'narrowfont-source.tar.gz'), 200);
    } else {
      assert.equal(home.source, null);
    }
    // The files the page's head and foot link are there, as they are in the source.
    for (const [file, served] of [['LICENSE.txt', '../../LICENSE'], ['preview.png', null],
                                  ['fonts/69-narrowfont-bitmap.conf',
                                   '../../data/fontconfig/69-narrowfont-bitmap.conf']]) {
      const status = await page.evaluate(async (f) => (await fetch(f)).status, file);
      assert.equal(status, 200, file);
      if (served) {
        assert.ok(readFileSync(join(webDir, file))
          .equals(readFileSync(new URL(served, import.meta.url))), file);
      }
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  // What a visitor without JavaScript sees, and what any visitor would see where the browser
  // painted the page before its script ran: every section, and no canvas at the browser's own
  // 640x350, wider than a phone and stretching the picture's box.
  test('without JavaScript shows every section, and no canvas of the wrong size', async (t) => {
    const page = await site.browser.newPage();
    try {
      await page.setJavaScriptEnabled(false);
    } catch {
      t.skip('this engine cannot turn JavaScript off for a page');
      await page.close();
      return;
    }
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true,
                             hasTouch: true });
    await page.goto(site.server.url);
    const seen = await page.evaluate(() => {
      const shown = (id) => document.getElementById(id).getClientRects().length > 0;
      const box = document.getElementById('screen-box').getBoundingClientRect();
      const canvas = document.getElementById('screen');
      return {
        sections: ['intro', 'try-font', 'get-font'].filter(shown),
        footer: document.querySelector('footer').getClientRects().length > 0,
        noscript: document.querySelector('noscript').textContent,
        box: [box.width, box.height],
        canvasShown: getComputedStyle(canvas).visibility !== 'hidden',
      };
    });
    assert.deepEqual(seen.sections, ['intro', 'try-font', 'get-font']);
    assert.ok(seen.footer);
    assert.match(seen.noscript, /needs JavaScript/);
    assert.ok(Math.abs(seen.box[1] - seen.box[0] * 3 / 4) < 1, `the box is ${seen.box}`);
    assert.equal(seen.canvasShown, false);
    await page.close();
  });

  test('narrowfont.html, alone, links nothing it does not hold and says where the files are',
       async () => {
    const folder = join(work, 'mailed');
    cpSync(join(webDir, 'narrowfont.html'), join(folder, 'narrowfont.html'));
    const page = await site.open({ url: pathToFileURL(join(folder, 'narrowfont.html')).href });
    await waitForState(page, 'running');
    const found = await page.evaluate(() => ({
      addresses: [...document.querySelectorAll('[href], [src]')]
        .map((e) => e.getAttribute('href') ?? e.getAttribute('src')),
      downloads: document.querySelectorAll('#font-files, a[download]').length,
      words: document.getElementById('get-font').textContent.replace(/\s+/g, ' '),
    }));
    const dead = found.addresses.filter((a) => !/^(data:|#|https?:\/\/)/.test(a));
    assert.deepEqual(dead, [], 'addresses of files beside the page');
    assert.equal(found.downloads, 0);
    assert.match(found.words, /font files come with the page's site/);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

// Every 5 ms from the start of the document, where the page's parts are: they must never move.
const trackPositions = () => {
  const parts = ['intro', 'screen-box', 'screen', 'caption', 'more', 'try-font', 'get-font'];
  const seen = {};
  window.narrowfontPositions = { moves: [], shifts: 0, frameBeforeRest: null };
  const record = window.narrowfontPositions;
  const look = () => {
    for (const id of parts) {
      const element = document.getElementById(id);
      // A part not yet shown has no place to move from, nor has the canvas before the page has
      // sized it (the browser may lay out the part above the script before the script runs;
      // the layout shifts below tell whether anything was painted there).
      if (!element || element.getClientRects().length === 0 ||
          (id === 'screen' && !element.style.width)) {
        continue;
      }
      const { left, top } = element.getBoundingClientRect();
      const at = [left, top + scrollY];
      // Less than a CSS pixel is no move: the canvas, centred in its box, goes half a device
      // pixel aside when the engine's own measure of the box makes it a device pixel wider.
      const before = seen[id];
      if (before && (Math.abs(before[0] - at[0]) >= 1 || Math.abs(before[1] - at[1]) >= 1)) {
        record.moves.push(`${id}: ${before.map((v) => v.toFixed(1))} -> ` +
                          `${at.map((v) => v.toFixed(1))}`);
      }
      seen[id] = at;
    }
  };
  if (typeof PerformanceObserver !== 'undefined' &&
      PerformanceObserver.supportedEntryTypes?.includes('layout-shift')) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) record.shifts += entry.value;
    }).observe({ type: 'layout-shift', buffered: true });
  } else {
    record.shifts = null;  // this engine does not report layout shifts; the positions tell
  }
  // The page lifts the class "starting" from its root once the rest may be laid out.
  new MutationObserver(() => {
    if (document.documentElement?.classList.contains('starting') === false) {
      record.frameBeforeRest ??=
        performance.getEntriesByName('narrowfont-first-frame').length > 0;
    }
  }).observe(document, { attributes: true, attributeFilter: ['class'], subtree: true });
  const timer = setInterval(look, 5);
  setTimeout(() => clearInterval(timer), 3000);
  requestAnimationFrame(function frame() {
    look();
    if (!record.done) requestAnimationFrame(frame);
  });
};

describe('the first frame', { skip }, () => {
  for (const [width, height, mobile] of [[390, 844, true], [768, 1024, true], [1366, 768, false],
                                         [1920, 1080, false]]) {
    test(`comes before the rest is laid out, and nothing moves, at ${width}x${height}`,
         async () => {
      const page = await site.browser.newPage();
      await page.setViewport({ width, height, deviceScaleFactor: mobile ? 2 : 1, isMobile: mobile,
                               hasTouch: mobile });
      await page.evaluateOnNewDocument(trackPositions);
      await page.goto(site.server.url);
      await page.waitForFunction(() => document.documentElement.dataset.sample !== undefined,
                                 { timeout: 10000 });
      // A second of the clock, and the type tester's sample, after the first frame.
      await page.waitForFunction(() => Number(document.documentElement.dataset.frames) >= 2,
                                 { timeout: 10000 });
      const record = await page.evaluate(() => {
        const r = window.narrowfontPositions;
        r.done = true;
        return r;
      });
      assert.deepEqual(record.moves, []);
      if (record.shifts !== null) assert.equal(record.shifts, 0, 'cumulative layout shift');
      assert.equal(record.frameBeforeRest, true, 'the first frame was shown before the rest');
      await page.close();
    });
  }
});

describe('the type tester in the address', { skip }, () => {
  test('a copied address opens the same sample, the same choices', async () => {
    const page = await site.open();
    await waitForState(page, 'running');
    await sampleDrawn(page);
    let before = await page.evaluate(() => Number(document.documentElement.dataset.samples));
    await page.evaluate(() => {
      const set = (id, value) => {
        const control = document.getElementById(id);
        control.value = value;
        control.dispatchEvent(new Event('input', { bubbles: true }));
      };
      set('sample-text', 'Grüße & 100% ┌─┐\n#line two?=');
      set('sample-pitch', '6');
      set('sample-ink', '14');
      set('sample-paper', '1');
      document.getElementById('sample-monitor').click();
    });
    await sampleDrawn(page, before);
    const address = await page.evaluate(() => location.href);
    const shown = await page.evaluate(() => document.documentElement.dataset.sample);
    const copy = await site.open({ url: address });
    await sampleDrawn(copy);
    assert.deepEqual(await copy.evaluate(() => [
      document.getElementById('sample-text').value, document.getElementById('sample-pitch').value,
      document.getElementById('sample-ink').value, document.getElementById('sample-paper').value,
      document.getElementById('sample-monitor').checked,
      document.documentElement.dataset.sample]),
    ['Grüße & 100% ┌─┐\n#line two?=', '6', '14', '1', true, shown]);
    // A link put into the address of the open page takes effect there.
    before = await copy.evaluate(() => Number(document.documentElement.dataset.samples));
    await copy.evaluate(() => { location.hash = '#text=Hallo&pitch=8'; });
    await sampleDrawn(copy, before);
    assert.deepEqual(await copy.evaluate(() => [
      document.getElementById('sample-text').value, document.getElementById('sample-pitch').value,
      document.documentElement.dataset.sample]), ['Hallo', '8', '36x8']);
    assert.deepEqual([...page.problems, ...copy.problems], []);
    await page.close();
    await copy.close();
  });

  // Whatever the address holds, the page shows a sample (or the default) and no fault.
  const odd = [
    // [what, fragment, the sample's size or null for any, whether the text stays the default]
    ['an escape cut short', '#text=%E0%A4%A&pitch=%', null, false],
    ['numbers out of range', '#pitch=99&ink=-1&paper=16&monitor=yes', null, true],
    // Near the longest address both engines open (Firefox takes no more than a million).
    ['half a million characters', `#text=${'x'.repeat(500_000)}`, '640x8', false],
    ['more lines and columns than the sample shows',
     `#text=${encodeURIComponent(Array(60).fill('y'.repeat(300)).join('\n'))}`, '640x344', false],
    ['no parts at all', '#%%%&&&===', null, true],
    ['a lone surrogate', '#text=%ED%A0%80a', null, false],
  ];
  for (const [name, fragment, size, defaultText] of odd) {
    test(`reads ${name} safely`, async () => {
      const page = await site.open({ url: site.server.url + fragment });
      await waitForState(page, 'running');
      await sampleDrawn(page);
      const [sample, text, pitch] = await page.evaluate(() => [
        document.documentElement.dataset.sample, document.getElementById('sample-text').value,
        document.getElementById('sample-pitch').value]);
      assert.match(sample, /^\d+x\d+$/);
      if (size) assert.equal(sample, size);
      assert.equal(/^Großer Zeichenabstand/.test(text), defaultText, text.slice(0, 40));
      if (defaultText) assert.equal(pitch, '4');
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
});

describe('the site as it is served', { skip }, () => {
  test('holds a .gz and a .br of every text file and the module, each the same bytes', () => {
    const originals = [];
    const walk = (folder) => {
      for (const name of readdirSync(folder)) {
        const path = join(folder, name);
        if (statSync(path).isDirectory()) walk(path);
        else if (/\.(html|js|wasm|txt|conf|bdf|h)$/.test(name)) originals.push(path);
      }
    };
    walk(webDir);
    assert.ok(originals.some((p) => p.endsWith('narrowfont.wasm')));
    for (const path of originals) {
      const bytes = readFileSync(path);
      assert.ok(gunzipSync(readFileSync(`${path}.gz`)).equals(bytes), `${path}.gz`);
      assert.ok(brotliDecompressSync(readFileSync(`${path}.br`)).equals(bytes), `${path}.br`);
    }
  });

  test('sends the compressed copies to a browser that takes them', async () => {
    const page = await site.browser.newPage();
    const encodings = {};
    page.on('response', (response) => {
      encodings[new URL(response.url()).pathname] = response.headers()['content-encoding'];
    });
    await page.goto(site.server.url);
    await waitForState(page, 'running');
    assert.equal(encodings['/'], 'br');
    assert.equal(encodings['/narrowfont.wasm'], 'br');
    await page.close();
  });
});

// axe-core's rules for WCAG 2.0, 2.1 and 2.2 at levels A and AA, and its best practices.
async function audit(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa',
                                       'best-practice'] },
    });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
  });
}

describe('an automated accessibility audit', { skip }, () => {
  for (const [name, viewport] of [['a laptop', { width: 1366, height: 768 }],
                                  ['a phone', { width: 390, height: 844, deviceScaleFactor: 2,
                                                isMobile: true, hasTouch: true }]]) {
    test(`finds nothing on ${name}, while it runs and after it has ended`, async () => {
      const page = await site.open({ viewport });
      await waitForState(page, 'running');
      await sampleDrawn(page);
      assert.deepEqual(await audit(page), [], 'while it runs');
      await page.$eval('#screen', (canvas) => canvas.focus());
      await page.keyboard.press('KeyA');
      await waitForState(page, 'ended');
      assert.deepEqual(await audit(page), [], 'after it has ended');
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
});
