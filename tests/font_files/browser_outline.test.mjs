// The web font in headless Chromium at 125 % display scaling, where a font pixel is 1.25 or 2.5
// screen pixels: every screen pixel that lies inside a glyph's strokes is full ink, so they show
// no grey seams where the font's pixels meet. NARROWFONT_FONT_DIR holds the fonts.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { PNG } from 'pngjs';

import { launchBrowser } from '../web/browser.mjs';

const fontDir = process.env.NARROWFONT_FONT_DIR;
const scaling = 1.25;
const columns = 16;
// The browser hints glyphs lightly, as desktops ask by default (pinned below): a horizontal edge
// moves to the nearest pixel row, and a vertical one may move by a fraction. A pixel counts as
// inside a stroke only with ink a pixel above and below it and half a pixel to either side.
// Where contours meet inside a stroke, the hinter moves their edges apart and leaves a grey row
// there, which this still sees.
const rowMargin = 1;
const columnMargin = 0.5;

// Light hinting and grey anti-aliasing, whatever this machine's own fontconfig setup says.
const work = mkdtempSync(join(tmpdir(), 'narrowfont-browser-outline-'));
writeFileSync(join(work, 'fonts.conf'), `<?xml version="1.0"?>
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="pattern">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
  </match>
</fontconfig>
`);
process.env.FONTCONFIG_FILE = join(work, 'fonts.conf');

// Each character of the 8 px BDF font and its rows of pixels (arrays of 0 and 1).
function readBdf(path) {
  const glyphs = new Map();
  let character = null;
  let rows = null;
  for (const line of readFileSync(path, 'ascii').split('\n')) {
    const [keyword, value] = line.split(' ');
    if (keyword === 'ENCODING') character = String.fromCodePoint(Number(value));
    else if (keyword === 'BITMAP') rows = [];
    else if (keyword === 'ENDCHAR') {
      glyphs.set(character, rows);
      rows = null;
    } else if (rows !== null && keyword !== '') {
      const bits = parseInt(keyword, 16);
      rows.push([0, 1, 2, 3].map((x) => (bits >> (7 - x)) & 1));
    }
  }
  return glyphs;
}

// The grey level (0 black .. 255 white) of each pixel of a screenshot.
function decodePng(bytes) {
  const { width, height, data } = PNG.sync.read(bytes);
  const grey = (x, y) => {
    const at = 4 * (y * width + x);
    return Math.min(data[at], data[at + 1], data[at + 2]);
  };
  return { width, height, grey };
}

const glyphs = readBdf(join(fontDir, 'narrowfont.bdf'));
const characters = [...glyphs.keys()];
const fullBlock = '\u2588';

function page(fontFile, cssSize) {
  const font = readFileSync(join(fontDir, fontFile)).toString('base64');
  const format = fontFile.endsWith('.woff2') ? 'woff2' : 'truetype';
  const lines = [];
  for (let i = 0; i < characters.length; i += columns - 1) {
    const text = fullBlock + characters.slice(i, i + columns - 1).join('');
    lines.push(`<div>${text.replace(/&/g, '&amp;').replace(/</g, '&lt;')}</div>`);
  }
  return `<!DOCTYPE html><meta charset="utf-8"><style>
    @font-face { font-family: test; src: url(data:font/${format};base64,${font}) format("${format}"); }
    body { margin: 0; background: #fff; color: #000; }
    div { font: ${cssSize}px/1 test; white-space: pre; height: ${cssSize}px; }
  </style>${lines.join('')}`;
}

// Where a line's glyphs begin, from the full block at its start: the browser puts the baseline
// on a whole screen pixel, so the cell's top lies the ascent (7 font pixels) above it, in the
// first row the block's ink reaches. (The grey of that row is no measure of how much of it is
// covered: the browser's text gamma bends it.)
function cellTop(levels, fontPixel) {
  const first = levels.findIndex((level) => level < 255);
  const fraction = (1 - ((7 * fontPixel) % 1)) % 1;
  return first + fraction;
}

describe('the web font at 125 % display scaling', () => {
  let browser;
  before(async () => {
    browser = await launchBrowser('chromium');
  });
  after(async () => {
    await browser?.close();
    rmSync(work, { recursive: true, force: true });
  });

  for (const fontFile of ['narrowfont.ttf', 'narrowfont.woff2']) {
    for (const cssSize of [8, 16]) {
      test(`${fontFile} at ${cssSize} CSS px: no seams inside strokes`, async () => {
        const tab = await browser.newPage();
        const lineCount = Math.ceil(characters.length / (columns - 1));
        await tab.setViewport({
          width: columns * cssSize, height: lineCount * cssSize, deviceScaleFactor: scaling,
        });
        await tab.setContent(page(fontFile, cssSize), { waitUntil: 'load' });
        await tab.evaluate(() => document.fonts.ready);
        const shot = decodePng(Buffer.from(await tab.screenshot({ type: 'png' })));
        await tab.close();
        const screenSize = cssSize * scaling;  // the em in screen pixels
        const fontPixel = screenSize / 8;
        const cellWidth = 4 * fontPixel;
        const problems = [];
        characters.forEach((character, index) => {
          const line = Math.floor(index / (columns - 1));
          const lineTop = Math.round(line * screenSize);
          const middle = Math.floor(cellWidth / 2);
          const top = lineTop + cellTop(Array.from({ length: Math.ceil(screenSize) },
                                                   (_, y) => shot.grey(middle, lineTop + y)),
                                        fontPixel);
          const left = ((index % (columns - 1)) + 1) * cellWidth;
          const rows = glyphs.get(character);
          const inked = (column, row) => row >= 0 && row < 8 && column >= 0 && column < 4 &&
                                         rows[row][column] === 1;
          let seams = 0;
          for (let y = Math.floor(top); y < top + screenSize; ++y) {
            for (let x = Math.floor(left); x < left + cellWidth; ++x) {
              // The font pixels this screen pixel and its margins overlap, with a hair's room for
              // rounding.
              const rowsCovered = [(y - rowMargin - top) / fontPixel + 1e-6,
                                   (y + 1 + rowMargin - top) / fontPixel - 1e-6];
              const columnsCovered = [(x - columnMargin - left) / fontPixel + 1e-6,
                                      (x + 1 + columnMargin - left) / fontPixel - 1e-6];
              let inside = true;
              for (let row = Math.floor(rowsCovered[0]); row <= Math.floor(rowsCovered[1]); ++row) {
                for (let column = Math.floor(columnsCovered[0]);
                     column <= Math.floor(columnsCovered[1]); ++column) {
                  inside &&= inked(column, row);
                }
              }
              if (inside && shot.grey(x, y) !== 0) ++seams;
            }
          }
          if (seams > 0) {
            problems.push(`U+${character.codePointAt(0).toString(16).padStart(4, '0')}: ` +
                          `${seams} pixels inside lighter than full ink`);
          }
        });
        assert.deepEqual(problems, []);
      });
    }
  }
});
