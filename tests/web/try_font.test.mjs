// The page's "Try the font" section in the browser engine NARROWFONT_BROWSER names: for each text
// of the table the command line is checked with, the sample canvas shows exactly the picture
// drawn from the font table; typing into it never ends the demonstration; its PNG is the one
// --render writes; every font file is served beside the page as `make fonts` wrote it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { unusableBrowser } from './browser.mjs';
import { downloaded, openSite, waitForState } from './page_driver.mjs';

const webDir = process.env.NARROWFONT_WEB_DIR;
if (!existsSync(join(webDir ?? '', 'index.html'))) {
  throw new Error(`no web page in ${webDir}: make web builds it (make test does so first)`);
}
const work = mkdtempSync(join(tmpdir(), 'narrowfont-try-font-test-'));
execFileSync(process.env.NARROWFONT_EXPECTED_SAMPLES, [work]);
const cases = JSON.parse(readFileSync(join(work, 'cases.json'), 'utf8'));
const expected = (name, suffix) => readFileSync(join(work, name + suffix));

// The EGA palette, as the expected PNGs carry it.
const palette = (() => {
  const png = expected(cases[0].name, '.png');
  const at = png.indexOf('PLTE') + 4;
  return png.subarray(at, at + 48);
})();

// Sets the section's controls as a visitor would leave them and waits for the new sample.
async function drawSample(page, { text, pitch, ink, paper }) {
  const before = await page.evaluate(() => Number(document.documentElement.dataset.samples ?? 0));
  await page.evaluate((text, pitch, ink, paper) => {
    for (const [id, value] of [['sample-pitch', pitch], ['sample-ink', ink],
                               ['sample-paper', paper], ['sample-text', text]]) {
      const control = document.getElementById(id);
      control.value = String(value);
      control.dispatchEvent(new Event('input', { bubbles: true }));
    }
  }, text, pitch, ink, paper);
  await page.waitForFunction((n) => Number(document.documentElement.dataset.samples) > n,
                             { timeout: 5000 }, before);
}

// The sample's pixels as colour attributes, read at the centre of each one's block on the
// canvas (which has its box's device pixels); -1 for a pixel of no EGA colour.
async function sampleAttributes(page) {
  const { w, h, data } = await page.evaluate(() => {
    const [w, h] = document.documentElement.dataset.sample.split('x').map(Number);
    const canvas = document.getElementById('sample');
    const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const data = [];
    for (let y = 0; y < h; ++y) {
      const row = Math.floor((y + 0.5) * canvas.height / h);
      for (let x = 0; x < w; ++x) {
        const at = 4 * (row * canvas.width + Math.floor((x + 0.5) * canvas.width / w));
        data.push(...shown.subarray(at, at + 4));
      }
    }
    return { w, h, data };
  });
  const attributes = new Int16Array(w * h);
  for (let i = 0; i < w * h; ++i) {
    attributes[i] = -1;
    for (let a = 0; a < 16; ++a) {
      if (data[4 * i] === palette[3 * a] && data[4 * i + 1] === palette[3 * a + 1] &&
          data[4 * i + 2] === palette[3 * a + 2] && data[4 * i + 3] === 255) attributes[i] = a;
    }
  }
  return { w, h, attributes };
}

// The sample canvas's box and the device pixels it holds.
async function sampleBox(page) {
  return page.$eval('#sample', (canvas) => {
    const box = canvas.getBoundingClientRect();
    return { cssWidth: box.width, cssHeight: box.height, width: canvas.width,
             height: canvas.height, ratio: devicePixelRatio };
  });
}

// A browser the tests cannot drive here is one line and every test skipped, not a failure each.
const skip = (await unusableBrowser()) || false;
let site;
before(async () => {
  if (!skip) site = await openSite(webDir);
});
after(async () => {
  await site?.close();
  rmSync(work, { recursive: true, force: true });
});

describe('Try the font', { skip }, () => {
  test('shows each text exactly as the font table draws it, and counts what it replaced',
       async () => {
    const page = await site.open();
    await waitForState(page, 'running');
    for (const sample of cases) {
      await drawSample(page, sample);
      const shown = await sampleAttributes(page);
      assert.deepEqual([shown.w, shown.h], [sample.width, sample.height], sample.name);
      const want = expected(sample.name, '.attributes');
      const first = shown.attributes.findIndex((a, i) => a !== want[i]);
      assert.equal(first, -1, `${sample.name}: pixel (${first % shown.w}, ` +
                              `${Math.floor(first / shown.w)}) is ${shown.attributes[first]}`);
      assert.equal(await page.evaluate(() => document.documentElement.dataset.sampleReplaced),
                   String(sample.replaced), sample.name);
      const status = await page.$eval('#sample-status', (e) => e.textContent);
      assert.equal(status.includes(`${sample.replaced} characters the font lacks`),
                   sample.replaced > 1, `${sample.name}: ${status}`);
    }
    await waitForState(page, 'running');  // drawing samples left the demonstration running
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('shows each pixel as whole device pixels, or 48:35 taller as the monitor showed it',
       async () => {
    const page = await site.open({ viewport: { width: 960, height: 720 } });
    await waitForState(page, 'running');
    const sample = cases.find((c) => c.name === 'BoxDrawing');
    await drawSample(page, sample);
    const square = await sampleBox(page);
    const block = square.width / sample.width;
    assert.ok(Number.isInteger(block) && block >= 1, JSON.stringify(square));
    assert.equal(square.height, sample.height * block, JSON.stringify(square));
    await page.click('#sample-monitor');
    await page.waitForFunction((h) => document.getElementById('sample').height !== h, {}, square.height);
    const monitor = await sampleBox(page);
    assert.equal(monitor.width, square.width);
    assert.ok(Math.abs(monitor.height - square.height * 48 / 35) <= 1, JSON.stringify(monitor));
    // The picture is still the font table's, its blocks now 48:35 tall.
    const shown = await sampleAttributes(page);
    const want = expected(sample.name, '.attributes');
    assert.equal(shown.attributes.findIndex((a, i) => a !== want[i]), -1);
    await page.close();
  });

  test('fits a phone: nothing wider than the screen, controls large enough to tap', async () => {
    const page = await site.open({
      viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    });
    await waitForState(page, 'running');
    await drawSample(page, cases.find((c) => c.name === 'WidthLineAtPitch4'));  // 640 wide
    const layout = await page.evaluate(() => {
      const controls = ['sample-text', 'sample-pitch', 'sample-ink', 'sample-paper', 'sample-save']
        .map((id) => document.getElementById(id));
      return {
        scrollWidth: document.documentElement.scrollWidth,
        innerWidth,
        sampleRight: document.getElementById('sample').getBoundingClientRect().right,
        smallest: Math.min(...controls.map((c) => c.getBoundingClientRect().height)),
        // Below 16 px a phone's browser zooms the page into a text box when it is tapped.
        textSize: parseFloat(getComputedStyle(controls[0]).fontSize),
      };
    });
    assert.ok(layout.scrollWidth <= layout.innerWidth, JSON.stringify(layout));
    assert.ok(layout.sampleRight <= layout.innerWidth, JSON.stringify(layout));
    assert.ok(layout.smallest >= 24, JSON.stringify(layout));
    assert.ok(layout.textSize >= 16, JSON.stringify(layout));
    await page.close();
  });

  test('takes real key presses into the text box, Tab moves there, and the demonstration runs on',
       async () => {
    const page = await site.open();
    await waitForState(page, 'running');
    // Keyboard alone: Tab from the page reaches the section's controls.
    let focused = '';
    for (let i = 0; i < 6 && focused !== 'sample-text'; ++i) {
      await page.keyboard.press('Tab');
      focused = await page.evaluate(() => document.activeElement?.id ?? '');
    }
    assert.equal(focused, 'sample-text');
    await page.evaluate(() => { document.getElementById('sample-text').value = ''; });
    const before = await page.evaluate(() => Number(document.documentElement.dataset.samples));
    await page.keyboard.type('Maß');
    await page.keyboard.press('Enter');
    await page.keyboard.type('x');
    await page.waitForFunction((n) => Number(document.documentElement.dataset.samples) >= n + 5,
                               { timeout: 5000 }, before);
    assert.equal(await page.$eval('#sample-text', (e) => e.value), 'Maß\nx');
    // Two lines, the longer one three glyphs at pitch 4: 3 * 4 - 4 + 4 wide, 16 high.
    assert.equal(await page.evaluate(() => document.documentElement.dataset.sample), '12x16');
    await waitForState(page, 'running');
    // A key on the page itself ends the demonstration; the type tester goes on drawing.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('KeyA');
    await waitForState(page, 'ended');
    await drawSample(page, cases[0]);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.sample),
                 `${cases[0].width}x${cases[0].height}`);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('16 MB pasted or set from a script: the sample shows what fits, the demonstration runs on',
       async () => {
    const page = await site.open();
    await waitForState(page, 'running');
    const samples = () => page.evaluate(() => Number(document.documentElement.dataset.samples));
    // Pasted: inserted at the caret through the browser's editing, as a paste is. The browser's
    // own editing takes long for much more (Chromium above a second for these 10 KB), so the
    // 16 MB below come as a paste leaves them: the box's value, and its input event.
    let before = await samples();
    await page.evaluate(() => {
      const box = document.getElementById('sample-text');
      box.value = '';
      box.focus();
      document.execCommand('insertText', false, ('A'.repeat(200) + '\n').repeat(50));
    });
    await page.waitForFunction((n) => Number(document.documentElement.dataset.samples) > n,
                               { timeout: 10000 }, before);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.sample), '640x344');
    for (const shape of ['84,000 lines of 200', 'one line']) {
      before = await samples();
      const length = await page.evaluate((lines) => {
        const box = document.getElementById('sample-text');
        box.value = lines ? ('A'.repeat(200) + '\n').repeat(84000) : 'B'.repeat(16 << 20);
        box.dispatchEvent(new Event('input', { bubbles: true }));
        return box.value.length;
      }, shape !== 'one line');
      assert.ok(length >= 16 << 20, shape);
      await page.waitForFunction((n) => Number(document.documentElement.dataset.samples) > n,
                                 { timeout: 10000 }, before);
      assert.match(await page.$eval('#sample-status', (e) => e.textContent), /first 43 lines/);
    }
    assert.equal(await page.evaluate(() => document.documentElement.dataset.sample), '640x8');
    // The clock goes on: new frames come, and the demonstration still takes its key.
    const frames = await page.evaluate(() => Number(document.documentElement.dataset.frames));
    await page.waitForFunction((n) => Number(document.documentElement.dataset.frames) > n,
                               { timeout: 5000 }, frames);
    assert.equal(await page.evaluate(() => document.documentElement.dataset.state), 'running');
    await drawSample(page, { text: 'a\uD800b', pitch: 4, ink: 15, paper: 0 });
    assert.equal(await page.evaluate(() => document.documentElement.dataset.sample), '12x8');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.sampleReplaced), '1');
    assert.deepEqual(page.problems, []);
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('KeyA');
    await waitForState(page, 'ended');
    await page.close();
  });

  test('saves the sample as the indexed PNG the desktop writes', async () => {
    const page = await site.open();
    await waitForState(page, 'running');
    for (const sample of cases) {
      await drawSample(page, sample);
      await page.click('#sample-save');
      const saved = await downloaded(site.browser, 'narrowfont-sample.png');
      const want = expected(sample.name, '.png');
      assert.ok(saved.equals(want),
                `${sample.name}: saved ${saved.length} bytes, the desktop writes ${want.length}`);
    }
    await waitForState(page, 'running');
    await page.close();
  });

  test('offers every font file make fonts wrote, served beside the page with a line each',
       async () => {
    const page = await site.open();
    const links = await page.$$eval('#font-files a', (anchors) => anchors.map((a) => ({
      href: a.getAttribute('href'), line: a.parentElement.textContent,
    })));
    const list = readFileSync(join(webDir, '..', 'font-files.txt'), 'utf8').trim().split('\n');
    assert.equal(links.length, list.length);
    for (const entry of list) {
      const [path, use] = entry.split('\t');
      const name = path.split('/').pop();
      const link = links.find((l) => l.href === `fonts/${name}`);
      assert.ok(link, `no link to ${name}`);
      assert.ok(link.line.includes(use), `${name}: ${link.line}`);
      const served = await page.evaluate(async (href) => {
        const response = await fetch(href);
        return Array.from(new Uint8Array(await response.arrayBuffer()));
      }, link.href);
      assert.ok(Buffer.from(served).equals(readFileSync(path)), `${name} is not served as built`);
    }
    await page.close();
  });
});
