// The web page in a headless browser (Chromium or Firefox, browser.mjs), served from 127.0.0.1:
// the frame pixel for pixel against the headless platform's, the clock under a controlled clock,
// the keys that end it and those that do not, the saved PNG against the desktop's, and the error a
// damaged text ends with.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, renameSync, rmSync } from 'node:fs';
import { createServer, request as httpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { PNG } from 'pngjs';

import { engineName, unusableBrowser } from './browser.mjs';
import { canvasPixels, downloaded, downloadsWaiting, height, openSite, waitForState, width }
  from './page_driver.mjs';

const engine = engineName();
const webDir = process.env.NARROWFONT_WEB_DIR;
const testPagesDir = process.env.NARROWFONT_WEB_TEST_PAGES_DIR;
const expectedFrameTool = process.env.NARROWFONT_EXPECTED_FRAME;
if (!existsSync(join(webDir ?? '', 'index.html'))) {
  throw new Error(`no web page in ${webDir}: make web builds it (make test does so first)`);
}
const work = mkdtempSync(join(tmpdir(), 'narrowfont-web-test-'));

// The frames the page must show, by time of day.
// The running clock may be read a few seconds on, on a busy machine.
const times = ['12:34:56', '23:59:58', '23:59:59', '00:00:00', '00:00:01', '00:00:02', '00:00:03',
               '00:00:04'];
execFileSync(expectedFrameTool, [work, ...times]);
const stem = (time) => join(work, time.replaceAll(':', ''));
const expectedPng = (time) => readFileSync(stem(time) + '.png');
const expectedAttributes = (time) => readFileSync(stem(time) + '.attributes');

// The desktop's palette, as its PNG writer puts it in PLTE.
const palette = (() => {
  const png = expectedPng(times[0]);
  const at = png.indexOf('PLTE') + 4;
  return png.subarray(at, at + 48);
})();

// "" when the canvas's RGBA pixels show these attributes, else where they first differ.
function differences(rgba, attributes, w = width) {
  let count = 0;
  let first = '';
  for (let i = 0; i < attributes.length; ++i) {
    const colour = palette.subarray(3 * attributes[i], 3 * attributes[i] + 3);
    const same = rgba[4 * i] === colour[0] && rgba[4 * i + 1] === colour[1] &&
                 rgba[4 * i + 2] === colour[2] && rgba[4 * i + 3] === 255;
    if (!same && count++ === 0) {
      first = `(${i % w}, ${Math.floor(i / w)}) is ${rgba.subarray(4 * i, 4 * i + 4)}, ` +
              `not attribute ${attributes[i]}`;
    }
  }
  return count === 0 ? '' : `${count} pixels differ, first ${first}`;
}

// The clock's ten cells on the screen: x 489 to 528, y 48 to 55.
const clockBox = { x: 489, y: 48, w: 40, h: 8 };
function clockCells(attributes) {
  const cells = new Uint8Array(clockBox.w * clockBox.h);
  for (let y = 0; y < clockBox.h; ++y) {
    const row = (clockBox.y + y) * width + clockBox.x;
    cells.set(attributes.subarray(row, row + clockBox.w), y * clockBox.w);
  }
  return cells;
}
async function shownClock(page) {
  const rgba = await canvasPixels(page, clockBox.x, clockBox.y, clockBox.w, clockBox.h);
  return times.find((time) => differences(rgba, clockCells(expectedAttributes(time)),
                                          clockBox.w) === '');
}

// A moment (ms since 1970) whose local time in `offsetMinutes` east of UTC is `time`.
function momentOf(time, offsetMinutes = 0) {
  const [h, m, s] = time.split(':').map(Number);
  return Date.UTC(2026, 11, 31, h, m, s) - offsetMinutes * 60000;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `condition` (async) until it gives something other than '' or false; the deadline is one
// only a hung browser reaches. `what` says what never came.
async function until(condition, what, timeout = 30000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const result = await condition();
    if (result !== '' && result !== false) return result;
    if (Date.now() > deadline) throw new Error(`${what} never came`);
    await sleep(20);
  }
}

// Once the browser has painted what the page drew before this call: the second animation frame
// from now comes after the first one's paint.
const painted = (page) => page.evaluate(() => new Promise((resolve) => {
  requestAnimationFrame(() => requestAnimationFrame(resolve));
}));

// The page's own clock (Date.now, which the program reads), in ms.
const pageNow = (page) => page.evaluate(() => Date.now());

// A browser the tests cannot drive here is one line and every test skipped, not a failure each.
const skip = (await unusableBrowser()) || false;
let site;
let glyphless;
before(async () => {
  if (skip) return;
  site = await openSite(webDir);
  glyphless = await openSite(join(testPagesDir, 'glyphless'), site);
});
after(async () => {
  await site?.close();
  await glyphless?.close();
  rmSync(work, { recursive: true, force: true });
});

// The ink of each letter of the line of 160 "A"s (frame rows 103 to 110) in a screenshot of the
// page: the brightness of the screen pixels over the letter's 4x8 cell, each weighted by the share
// of it the cell covers, against the letter's ink in the frame. Returns the spread of those
// ratios, their standard deviation over their mean: 0 for letters all of one weight.
function letterInkSpread(png, box, frame) {
  const { data, width: shotWidth } = PNG.sync.read(png);
  const brightness = (x, y) => {
    const at = 4 * (y * shotWidth + x);
    return (data[at] + data[at + 1] + data[at + 2]) / 3;
  };
  const scaleX = box.width / width;
  const scaleY = box.height / height;
  // The ink over [x0, x1) x [y0, y1) of the screenshot, fractional bounds included.
  const ink = (x0, x1, y0, y1) => {
    let sum = 0;
    for (let y = Math.floor(y0); y < Math.ceil(y1); ++y) {
      const wy = Math.min(y + 1, y1) - Math.max(y, y0);
      for (let x = Math.floor(x0); x < Math.ceil(x1); ++x) {
        sum += brightness(x, y) * wy * (Math.min(x + 1, x1) - Math.max(x, x0));
      }
    }
    return sum;
  };
  const ratios = [];
  for (let letter = 0; letter < width / 4; ++letter) {
    let expected = 0;
    for (let y = 103; y < 111; ++y) {
      for (let x = 4 * letter; x < 4 * letter + 4; ++x) {
        const colour = palette.subarray(3 * frame[y * width + x], 3 * frame[y * width + x] + 3);
        expected += (colour[0] + colour[1] + colour[2]) / 3;
      }
    }
    if (expected === 0) continue;
    const x0 = box.x + 4 * letter * scaleX;
    const y0 = box.y + 103 * scaleY;
    ratios.push(ink(x0, x0 + 4 * scaleX, y0, y0 + 8 * scaleY) / (expected * scaleX * scaleY));
  }
  assert.ok(ratios.length > 150, `${ratios.length} letters in the line`);
  const mean = ratios.reduce((a, b) => a + b) / ratios.length;
  const variance = ratios.reduce((a, b) => a + (b - mean) ** 2, 0) / ratios.length;
  return Math.sqrt(variance) / mean;
}

describe('the picture at every size', { skip }, () => {
  for (const [viewportWidth, viewportHeight] of [[1366, 768], [1920, 1080]]) {
    for (const deviceScaleFactor of [1, 1.25]) {
      const name = `${viewportWidth}x${viewportHeight} at ${deviceScaleFactor}`;
      test(`every letter of a line keeps its weight at ${name} device pixels a CSS pixel`,
           async (t) => {
        const viewport = { width: viewportWidth, height: viewportHeight, deviceScaleFactor };
        const page = await site.open({ frozenAt: momentOf('12:34:56'), viewport });
        await waitForState(page, 'running');
        await page.waitForFunction(() => Number(document.documentElement.dataset.frames) >= 1);
        await painted(page);
        const box = await page.$eval('#screen', (canvas) => {
          const { x, y, width, height } = canvas.getBoundingClientRect();
          return { x: x * devicePixelRatio, y: y * devicePixelRatio,
                   width: width * devicePixelRatio, height: height * devicePixelRatio };
        });
        const spread = letterInkSpread(await page.screenshot(), box, expectedAttributes('12:34:56'));
        t.diagnostic(`letter ink: standard deviation ${(spread * 100).toFixed(2)} % of the mean`);
        assert.ok(spread <= 0.04, `the letters' ink varies by ${(spread * 100).toFixed(1)} %`);
        await page.close();
      });
    }
  }
});

// What a canvas of `across` x `down` device pixels shows of the frame where it is smaller than
// the frame on an axis: each device pixel the mean of the frame's colours over the area it
// covers, RGB.
function averagedFrame(frame, across, down) {
  const spans = (source, size) => Array.from({ length: size }, (_, i) => {
    const start = (i * source) / size;
    const end = ((i + 1) * source) / size;
    const parts = [];
    for (let p = Math.floor(start); p < end && p < source; ++p) {
      parts.push([p, (Math.min(p + 1, end) - Math.max(p, start)) / (end - start)]);
    }
    return parts;
  });
  const columns = spans(width, across);
  const rows = spans(height, down);
  const shown = new Float64Array(across * down * 3);
  rows.forEach((rowParts, y) => columns.forEach((columnParts, x) => {
    for (const [py, wy] of rowParts) {
      for (const [px, wx] of columnParts) {
        const colour = 3 * frame[py * width + px];
        for (let c = 0; c < 3; ++c) shown[3 * (y * across + x) + c] += palette[colour + c] * wy * wx;
      }
    }
  }));
  return shown;
}

describe('the picture in a window narrower than the frame', { skip }, () => {
  // 480x400: the canvas smaller than the frame both ways; 600x700: narrower, but taller.
  for (const [viewportWidth, viewportHeight, deviceScaleFactor] of
       [[480, 400, 1], [480, 400, 1.25], [600, 700, 1]]) {
    test(`each device pixel is the mean of what it covers at ${viewportWidth}x${viewportHeight} ` +
         `at ${deviceScaleFactor}`, async () => {
      const viewport = { width: viewportWidth, height: viewportHeight, deviceScaleFactor };
      const page = await site.open({ frozenAt: momentOf('12:34:56'), viewport });
      await waitForState(page, 'running');
      await page.waitForFunction(() => Number(document.documentElement.dataset.frames) >= 1);
      const { across, down, base64 } = await page.$eval('#screen', (canvas) => {
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000) {
          text += String.fromCharCode(...data.subarray(i, i + 0x8000));
        }
        return { across: canvas.width, down: canvas.height, base64: btoa(text) };
      });
      assert.ok(across < width, `the canvas is ${across} device pixels wide`);
      const shown = Buffer.from(base64, 'base64');
      const expected = averagedFrame(expectedAttributes('12:34:56'), across, down);
      let worst = 0;
      for (let i = 0; i < across * down; ++i) {
        for (let c = 0; c < 3; ++c) {
          worst = Math.max(worst, Math.abs(shown[4 * i + c] - expected[3 * i + c]));
        }
      }
      assert.ok(worst <= 1, `a device pixel is ${worst.toFixed(1)} off the mean of what it covers`);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }
});

describe('the demonstration page', { skip }, () => {
  test('shows the headless frame of the same time, every pixel, at 4:3 in device pixels',
       async () => {
    const page = await site.open({ frozenAt: momentOf('12:34:56') });
    await waitForState(page, 'running');
    await page.waitForFunction(() => Number(document.documentElement.dataset.frames) >= 1);
    assert.equal(differences(await canvasPixels(page), expectedAttributes('12:34:56')), '');
    // 4:3 and inside the window, whether the window is wide or tall.
    // 4:3 and inside the window, whether the window is wide or tall, its canvas as many pixels
    // as the device shows.
    for (const viewport of [{ width: 1024, height: 700, deviceScaleFactor: 1 },
                            { width: 480, height: 900, deviceScaleFactor: 1.5 }]) {
      await page.setViewport(viewport);
      const shapeNow = () => page.$eval('#screen', (canvas) => {
        const box = canvas.getBoundingClientRect();
        const near = (a, b) => Math.abs(a - b) <= 1;
        return { innerWidth, devicePixels: near(canvas.width, box.width * devicePixelRatio) &&
                                           near(canvas.height, box.height * devicePixelRatio),
                 ratio: Math.round(box.width / box.height * 100) / 100,
                 fits: box.left >= 0 && box.right <= innerWidth && box.bottom <= innerHeight };
      });
      // The canvas follows its box once the page has laid itself out at the new size.
      let shape;
      await until(async () => {
        shape = await shapeNow();
        return shape.innerWidth === viewport.width && shape.devicePixels;
      }, `the canvas at ${JSON.stringify(viewport)}`).catch(() => {});
      delete shape.innerWidth;
      assert.deepEqual(shape, { devicePixels: true, ratio: 1.33, fits: true },
                       JSON.stringify(viewport));
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('follows the browser\'s local time across a second and across midnight', async () => {
    // 05:30 east of UTC: local midnight is 18:30 UTC, so the page must use the local zone.
    const offset = 330;
    const page = await site.open({ timeZone: 'Asia/Kolkata', frozenAt: momentOf('23:59:58', offset) });
    await waitForState(page, 'running');
    await page.waitForFunction(() => Number(document.documentElement.dataset.frames) >= 1);
    assert.equal(differences(await canvasPixels(page), expectedAttributes('23:59:58')), '');
    // The local time of a moment, as the clock shows it.
    const local = (ms) => new Date(ms + offset * 60000).toISOString().slice(11, 19);
    // Each second in turn and across midnight, the clock stopped in the middle of each: every
    // reading shows the second before or the new one, until the new one.
    let shown = '23:59:58';
    for (const time of ['23:59:59', '00:00:00', '00:00:01']) {
      await page.evaluate((ms) => window.narrowfontClock.freeze(ms), momentOf(time, offset) + 500);
      await until(async () => {
        const now = await shownClock(page);
        assert.ok([shown, time].includes(now), `the clock shows ${now} on the way to ${time}`);
        return now === time;
      }, `the clock at ${time}`);
      shown = time;
    }
    assert.equal(differences(await canvasPixels(page), expectedAttributes('00:00:01')), '');
    // Left to run, it goes on by itself: each reading shows a second the page's clock passed
    // through from one second before it began to its end, until 00:00:01 is over.
    await page.evaluate((ms) => window.narrowfontClock.run(ms), momentOf('00:00:01', offset) + 700);
    await until(async () => {
      const before = await pageNow(page);
      const now = await shownClock(page);
      const after = await pageNow(page);
      const possible = [];
      for (let ms = before - 1000; ms < after + 1000; ms += 1000) {
        possible.push(local(Math.min(ms, after)));
      }
      assert.ok(possible.includes(now), `the clock shows ${now}, not one of ${possible.join(', ')}`);
      return now !== '00:00:01';
    }, 'the running clock past 00:00:01');
    await page.close();
  });

  test('saves the exact PNG the desktop writes', async () => {
    const page = await site.open({ frozenAt: momentOf('12:34:56') });
    await waitForState(page, 'running');
    await page.click('#save');
    const saved = await downloaded(site.browser, 'narrowfont_0001.png');
    assert.ok(saved.equals(expectedPng('12:34:56')),
              `the page saved ${saved.length} bytes, the desktop writes ${expectedPng('12:34:56').length}`);
    await waitForState(page, 'running');  // the button is no key: the demonstration goes on
    await page.close();
  });

  // WebDriver's keys, which drive Firefox, have no CapsLock.
  const modifiers = ['Shift', 'Control', 'Alt', 'Meta', ...(engine === 'chromium' ? ['CapsLock'] : [])];
  // What ends it: keys, and a tap or a click on the screen.
  const centre = async (page) => page.$eval('#screen', (canvas) => {
    const box = canvas.getBoundingClientRect();
    return [box.x + box.width / 2, box.y + box.height / 2];
  });
  const endings = [
    ...['KeyA', 'F1', 'Enter', 'ArrowUp', 'Escape'].map((key) => ({
      name: key, viewport: undefined, end: (page) => page.keyboard.press(key) })),
    { name: 'a tap on the screen of a phone',
      viewport: { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
      end: async (page) => page.touchscreen.tap(...await centre(page)) },
    { name: 'a click on the screen', viewport: undefined,
      end: async (page) => page.mouse.click(...await centre(page)) },
  ];
  for (const { name, viewport, end } of endings) {
    test(`ends on ${name} after ${modifiers.join(', ')} alone left it running`, async () => {
      const page = await site.open({ viewport });
      await waitForState(page, 'running');
      for (const modifier of modifiers) {
        await page.keyboard.press(modifier);
      }
      // The clock goes on: at least one more second shown, and still running.
      const framesBefore = await page.evaluate(() => document.documentElement.dataset.frames);
      await page.waitForFunction((before) => document.documentElement.dataset.frames !== before,
                                 { timeout: 3000 }, framesBefore);
      assert.equal(await page.evaluate(() => document.documentElement.dataset.state), 'running');
      await end(page);
      await waitForState(page, 'ended');
      assert.deepEqual(await page.evaluate(() => [
        document.getElementById('status').textContent, document.getElementById('detail').textContent,
        document.getElementById('output').textContent, document.getElementById('save').disabled,
        document.getElementById('again').hidden]),
                       ['The demonstration has ended.', '(exit status 0)', '', true, false]);
      // The text display: the end line in the top row, black everywhere below it.
      const screen = await canvasPixels(page);
      const lit = (from, to) => screen.subarray(4 * width * from, 4 * width * to)
          .some((value, i) => i % 4 !== 3 && value !== 0);
      assert.ok(lit(0, 14), 'the end line is on the text screen');
      assert.ok(!lit(14, height), 'nothing of the demonstration is left');
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }

  // A key the demonstration takes is kept from the browser (no scrolling, no find-as-you-type),
  // and so is every key the page handles itself: the browser's own Save dialog would open over
  // the page's save. Tab still moves the focus, and once it has ended the page's keys are the
  // browser's again.
  test('keeps the keys it takes from the browser while it runs, and only then', async () => {
    const page = await site.open({ frozenAt: momentOf('12:34:56') });
    await waitForState(page, 'running');
    const kept = (init, type = 'keydown') => page.evaluate((init, type) => {
      const event = new KeyboardEvent(type, { ...init, bubbles: true, cancelable: true });
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    }, init, type);
    assert.equal(await kept({ key: 'Tab', code: 'Tab' }), false, 'Tab');
    assert.equal(await pageState(page), 'running');
    // The page's own keys: each saves the picture, none ends the demonstration.
    const pageKeys = [
      { name: 'Ctrl+S', key: 's', code: 'KeyS', ctrlKey: true },
      { name: 'Ctrl+Shift+S', key: 'S', code: 'KeyS', ctrlKey: true, shiftKey: true },
      { name: 'Cmd+S', key: 's', code: 'KeyS', metaKey: true },
      { name: 'Ctrl+S where S has another place', key: 's', code: 'Semicolon', ctrlKey: true },
      { name: 'PrintScreen', key: 'PrintScreen', code: 'PrintScreen' },
    ];
    let saves = 0;
    for (const { name, ...init } of pageKeys) {
      assert.equal(await kept(init), true, `${name}, running`);
      const file = `narrowfont_${String(++saves).padStart(4, '0')}.png`;
      assert.ok((await downloaded(site.browser, file)).equals(expectedPng('12:34:56')), name);
      if (init.key === 'PrintScreen') await kept(init, 'keyup');
    }
    assert.equal(await pageState(page), 'running');
    assert.equal(await kept({ key: 'PageDown', code: 'PageDown' }), true, 'PageDown, running');
    await waitForState(page, 'ended');
    for (const { name, ...init } of [...pageKeys, { name: 'PageDown', key: 'PageDown', code: 'PageDown' }]) {
      assert.equal(await kept(init), false, `${name}, ended`);
    }
    assert.deepEqual(downloadsWaiting(site.browser), [], 'no save once it has ended');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('ends with the desktop\'s message when a text holds a code without a glyph', async () => {
    const page = await glyphless.open();
    await waitForState(page, 'ended');
    assert.equal(await page.$eval('#output', (e) => e.textContent),
                 'narrowfont: Unzulässiger Funktionsaufruf (error 5)');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.status), '5');
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'The demonstration has ended.');
    assert.equal(await page.$eval('#detail', (e) => e.textContent), '(exit status 5)');
    const screen = await canvasPixels(page);
    const lit = (row) => screen.subarray(4 * width * 14 * row, 4 * width * 14 * (row + 1))
        .some((value, i) => i % 4 !== 3 && value !== 0);
    assert.deepEqual([lit(0), lit(1), lit(2)], [true, true, false],
                     'the message and the end line on the text screen');
    await page.close();
  });
});

const pageState = (page) => page.evaluate(() => document.documentElement.dataset.state);
const focused = (page) => page.evaluate(() => document.activeElement?.id ?? '');

describe('the page for every visitor', { skip }, () => {
  test('Tab and Shift+Tab move the focus, keys on a button are its own, Ctrl+S saves', async () => {
    const page = await site.open({ frozenAt: momentOf('12:34:56') });
    await waitForState(page, 'running');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'screen');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'save');
    // Enter presses the button; a letter is no key of the demonstration while it has the focus.
    await page.keyboard.press('Enter');
    assert.ok((await downloaded(site.browser, 'narrowfont_0001.png')).equals(expectedPng('12:34:56')));
    await page.keyboard.press('KeyA');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focused(page), 'screen');
    // Ctrl+S saves the same frame again, anywhere, and does not end it either.
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyS');
    await page.keyboard.up('Control');
    assert.ok((await downloaded(site.browser, 'narrowfont_0002.png')).equals(expectedPng('12:34:56')));
    // A key for the demonstration ends it at once; the time given is for that fault to show.
    await sleep(300);
    assert.equal(await pageState(page), 'running');
    assert.match(await page.$eval('#keys', (e) => e.textContent), /Ctrl\+S saves the picture/);
    // With the focus back on the screen, a key ends it.
    await page.keyboard.press('KeyA');
    await waitForState(page, 'ended');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  // Every control Tab reaches, the demonstration's and the type tester's, shows a ring of at
  // least 2 CSS pixels that stands out on the black page (3:1, as for any control's edge).
  test('shows where the focus is on every control the keyboard reaches', async () => {
    const page = await site.open({ frozenAt: momentOf('12:34:56') });
    await waitForState(page, 'running');
    const ring = () => page.evaluate(() => {
      const element = document.activeElement;
      const style = getComputedStyle(element);
      const [r, g, b] = style.outlineColor.match(/[\d.]+/g).map(Number).map((c) => {
        const v = c / 255;
        return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
      });
      const luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      return { name: `${element.tagName} ${element.id || element.textContent.trim()}`,
               style: style.outlineStyle, width: parseFloat(style.outlineWidth),
               contrast: (luminance + 0.05) / 0.05 };
    });
    // Up to the page's last control: past it the focus leaves the page for the browser's own.
    const seen = [];
    for (let i = 0; i < 40; ++i) {
      await page.keyboard.press('Tab');
      const shown = await ring();
      if (seen.some((s) => s.name === shown.name) || shown.name.startsWith('BODY')) break;
      seen.push(shown);
      const last = '#font-files li:last-child a';
      if (await page.evaluate((l) => document.activeElement === document.querySelector(l), last)) break;
    }
    // Ended from the keyboard, the focus goes to Run again.
    await page.$eval('#screen', (canvas) => canvas.focus());
    await page.keyboard.press('KeyA');
    await waitForState(page, 'ended');
    assert.equal(await focused(page), 'again');
    seen.push(await ring());
    const names = seen.map((s) => s.name);
    for (const control of ['CANVAS screen', 'BUTTON save', 'TEXTAREA sample-text',
                           'SELECT sample-pitch', 'BUTTON sample-save', 'A narrowfont.ttf',
                           'BUTTON again']) {
      assert.ok(names.includes(control), `${control} among ${names.join(', ')}`);
    }
    for (const shown of seen) {
      assert.ok(shown.style === 'solid' && shown.width >= 2 && shown.contrast >= 3,
                `${shown.name}: ${shown.style} ${shown.width}px, contrast ${shown.contrast.toFixed(1)}`);
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  // Where the browser hands PrintScreen to the page, it saves as Ctrl+S does, and so does its
  // release alone, which is all some systems hand over; neither ends the demonstration.
  test('PrintScreen saves the exact PNG, its press or its release alone, and does not end it',
       async () => {
    const page = await site.open({ frozenAt: momentOf('12:34:56') });
    await waitForState(page, 'running');
    // WebDriver has no PrintScreen key: in Firefox the page gets the browser's events for it
    // from a script.
    const printScreen = async (...types) => {
      if (site.browser.engine === 'chromium') {
        for (const type of types) await page.keyboard[type]('PrintScreen');
        return;
      }
      await page.evaluate((types) => {
        for (const type of types) {
          const event = { key: 'PrintScreen', code: 'PrintScreen', bubbles: true, cancelable: true };
          document.activeElement.dispatchEvent(new KeyboardEvent(`key${type}`, event));
        }
      }, types);
    };
    await printScreen('down', 'up');
    assert.ok((await downloaded(site.browser, 'narrowfont_0001.png')).equals(expectedPng('12:34:56')));
    await printScreen('up');
    assert.ok((await downloaded(site.browser, 'narrowfont_0002.png')).equals(expectedPng('12:34:56')));
    // A second save of the first press would have begun before the release's own, which was the
    // second; the time it is given is for a fault to show, nothing waits on it.
    await sleep(300);
    assert.deepEqual(downloadsWaiting(site.browser), [], 'saved once a press');
    assert.equal(await pageState(page), 'running');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('Run again runs it again, on the same page', async () => {
    const page = await site.open({ frozenAt: momentOf('12:34:56') });
    await waitForState(page, 'running');
    await page.keyboard.press('Escape');
    await waitForState(page, 'ended');
    assert.equal(await focused(page), 'again');
    const loads = await page.evaluate(() => performance.getEntriesByType('navigation').length);
    // Pressed from the keyboard, where the focus already is; the keys then belong to the new run.
    const frames = await page.evaluate(() => Number(document.documentElement.dataset.frames));
    await page.keyboard.press('Enter');
    await waitForState(page, 'running');
    await page.waitForFunction(() => document.getElementById('again').hidden);
    assert.equal(await focused(page), 'screen');
    await page.waitForFunction((n) => Number(document.documentElement.dataset.frames) > n,
                               { timeout: 30000 }, frames);
    assert.equal(differences(await canvasPixels(page), expectedAttributes('12:34:56')), '');
    assert.equal(await page.evaluate(() => performance.getEntriesByType('navigation').length), loads);
    await page.keyboard.press('KeyQ');
    await waitForState(page, 'ended');
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'The demonstration has ended.');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('says why a save failed and saves on the next press once it can', async () => {
    // A copy of the site whose compression script goes away after the page has loaded.
    const folder = join(work, 'save-fails');
    cpSync(webDir, folder, { recursive: true });
    const copy = await openSite(folder, site);
    try {
      const page = await copy.open({ frozenAt: momentOf('12:34:56') });
      await waitForState(page, 'running');
      renameSync(join(folder, 'pako_deflate.min.js'), join(folder, 'pako.away'));
      await page.click('#save');
      await page.waitForFunction(() => /could not be saved/.test(document.getElementById('detail').textContent));
      assert.match(await page.$eval('#detail', (e) => e.textContent),
                   /pako_deflate\.min\.js, could not be loaded from the server\. Press Save PNG again/);
      renameSync(join(folder, 'pako.away'), join(folder, 'pako_deflate.min.js'));
      await page.click('#save');
      assert.ok((await downloaded(site.browser, 'narrowfont_0001.png')).equals(expectedPng('12:34:56')));
      assert.equal(await pageState(page), 'running');
      await page.close();
    } finally {
      await copy.close();
    }
  });

  test('says what a visitor can do when the program file is missing, and runs once it is back',
       async () => {
    const folder = join(work, 'no-module');
    cpSync(webDir, folder, { recursive: true });
    rmSync(join(folder, 'narrowfont.wasm'));
    const copy = await openSite(folder, site);
    try {
      const page = await copy.open({ frozenAt: momentOf('12:34:56') });
      await waitForState(page, 'stopped');
      assert.deepEqual(await page.evaluate(() => [document.getElementById('status').textContent,
                                                  document.getElementById('detail').textContent]),
                       ['The demonstration could not start.',
                        'The program file narrowfont.wasm is missing on the server (HTTP 404). ' +
                        'Reload the page; if it stays missing, the site is incomplete and only its ' +
                        'owner can mend it.']);
      // Once the file is back, Run again starts it without a reload.
      cpSync(join(webDir, 'narrowfont.wasm'), join(folder, 'narrowfont.wasm'));
      await page.click('#again');
      await waitForState(page, 'running');
      await page.waitForFunction(() => Number(document.documentElement.dataset.frames) >= 1);
      assert.equal(differences(await canvasPixels(page), expectedAttributes('12:34:56')), '');
      await page.close();
    } finally {
      await copy.close();
    }
  });

  test('says so when the program has not come, and Run again brings it once it comes',
       async () => {
    // In front of the site: the program's request is held unanswered until `hold` is lifted.
    let hold = true;
    const held = [];
    const front = createServer((request, response) => {
      if (hold && request.url.startsWith('/narrowfont.wasm')) {
        held.push(response);
        return;
      }
      const upstream = httpRequest(new URL(request.url, site.server.url),
                                   { method: request.method, headers: request.headers },
                                   (answer) => {
                                     response.writeHead(answer.statusCode, answer.headers);
                                     answer.pipe(response);
                                   });
      request.pipe(upstream);
    });
    await new Promise((resolve) => front.listen(0, '127.0.0.1', resolve));
    try {
      const page = await site.browser.newPage();
      await page.evaluateOnNewDocument(() => { globalThis.narrowfontModuleWaitMs = 1500; });
      await page.goto(`http://127.0.0.1:${front.address().port}/`);
      await waitForState(page, 'stopped');
      assert.equal(await page.$eval('#status', (e) => e.textContent),
                   'The demonstration has not arrived.');
      assert.match(await page.$eval('#detail', (e) => e.textContent),
                   /did not come within 2 seconds.*Run again/);
      assert.equal(await page.$eval('#again', (e) => e.hidden), false);
      hold = false;
      await page.click('#again');
      await waitForState(page, 'running');
      await page.waitForFunction(() => Number(document.documentElement.dataset.frames) >= 1);
      await page.close();
    } finally {
      for (const response of held) response.destroy();
      front.closeAllConnections?.();
      await new Promise((resolve) => front.close(resolve));
    }
  });

  test('narrowfont.html runs opened from the disk, alone, and saves the exact PNG', async () => {
    // Alone in a folder of its own: it fetches nothing.
    const folder = join(work, 'mailed');
    cpSync(join(webDir, 'narrowfont.html'), join(folder, 'narrowfont.html'), { recursive: true });
    const page = await site.open({ url: pathToFileURL(join(folder, 'narrowfont.html')).href,
                                   frozenAt: momentOf('12:34:56') });
    await waitForState(page, 'running');
    await page.waitForFunction(() => Number(document.documentElement.dataset.frames) >= 1);
    assert.equal(differences(await canvasPixels(page), expectedAttributes('12:34:56')), '');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyS');
    await page.keyboard.up('Control');
    assert.ok((await downloaded(site.browser, 'narrowfont_0001.png')).equals(expectedPng('12:34:56')));
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test('Full screen shows the picture on the whole screen, and keys still reach it', async () => {
    const page = await site.open({ frozenAt: momentOf('12:34:56') });
    await waitForState(page, 'running');
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'screen-box');
    // The canvas follows its box: nearly the whole screen's width or height.
    await page.waitForFunction(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return box.width / innerWidth > 0.85 || box.height / innerHeight > 0.85;
    }, { timeout: 3000 });
    assert.equal(await focused(page), 'screen');
    // The canvas is drawn again at its new size once the page has seen it change.
    let faults;
    await until(async () => (faults = differences(await canvasPixels(page),
                                                  expectedAttributes('12:34:56'))) === '',
                'the frame on the full screen').catch(() => {});
    assert.equal(faults, '');
    await page.keyboard.press('KeyA');
    await waitForState(page, 'ended');
    await page.close();
  });

  test('on a phone held upright: the picture across the width right below the page\'s name, ' +
       'and the words for it', async () => {
    const page = await site.open({
      viewport: { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true } });
    await waitForState(page, 'running');
    const layoutNow = () => page.evaluate(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      const name = document.getElementById('intro').getBoundingClientRect();
      return { width: box.width / innerWidth >= 0.95,
               top: box.top - name.bottom < 8 && box.bottom < innerHeight / 2,
               words: document.getElementById('status').textContent };
    });
    // Laid out for the phone's width once the page has taken it in.
    let layout;
    await until(async () => (layout = await layoutNow()).width && layout.top, 'the phone layout')
      .catch(() => {});
    assert.deepEqual(layout, { width: true, top: true,
                               words: 'Tap the screen or press any key to end the demonstration.' });
    await page.close();
  });
});
