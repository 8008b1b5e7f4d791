// The picture's scaling to the canvas's device pixels (screen_scale.js), in Node, with a canvas
// that only records what is put on it: at whole and free sizes, painted whole or in bands, and
// repainted where a box changed, every device pixel is the mean of the picture pixels it
// covers, each by the share of it that pixel covers (to the rounding of a byte), and a block of
// one colour is that colour exactly.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { attach } from '../../src/hosts/web/page/screen_scale.js';

const width = 640;
const height = 350;

// The browser around attach(): a canvas in a box of `boxWidth` x `boxHeight` device pixels at
// one device pixel a CSS pixel, whose context keeps what is put on it.
function fakeCanvas(boxWidth, boxHeight) {
  globalThis.devicePixelRatio = 1;
  globalThis.ResizeObserver = class { observe() {} disconnect() {} };
  globalThis.matchMedia = () => ({ addEventListener() {} });
  const canvas = {
    width: 300, height: 150, style: {}, device: null,
    parentElement: { getBoundingClientRect: () => ({ width: boxWidth, height: boxHeight }) },
  };
  const context = {
    createImageData: (w, h) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) }),
    putImageData(image, x, y, dx = 0, dy = 0, dw = image.width, dh = image.height) {
      if (canvas.device?.length !== canvas.width * canvas.height * 4) {
        canvas.device = new Uint8ClampedArray(canvas.width * canvas.height * 4);
      }
      for (let row = dy; row < dy + dh; ++row) {
        const from = (row * image.width + dx) * 4;
        canvas.device.set(image.data.subarray(from, from + dw * 4),
                          ((y + row) * canvas.width + x + dx) * 4);
      }
    },
  };
  canvas.getContext = () => context;
  return canvas;
}

// A frame of EGA colours: blocks and lines of one colour, as the screen's text and drawings are,
// with some single pixels between them.
function frame(seed) {
  const palette = [0xff000000, 0xffaa0000, 0xff00aa00, 0xff0055aa, 0xffaaaaaa, 0xff5555ff,
                   0xff55ffff, 0xffffffff];
  const pixels = new Uint32Array(width * height);
  let state = seed;
  const next = () => (state = (state * 1103515245 + 12345) >>> 0) >>> 8;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = y * width + x;
      const r = next();
      if (r % 7 === 0) pixels[i] = palette[r % palette.length];
      else if (y > 0 && r % 3 === 0) pixels[i] = pixels[i - width];
      else pixels[i] = x > 0 ? pixels[i - 1] : 0xff000000;
    }
  }
  return new Uint8ClampedArray(pixels.buffer);
}

// Channel c of device pixel (dx, dy) of a canvas of `across` x `down` showing `rgba`: the mean
// of the picture pixels under it, each by the area of it they cover.
function expected(rgba, across, down, dx, dy, c) {
  const sx = width / across;
  const sy = height / down;
  let sum = 0;
  for (let py = Math.floor(dy * sy); py < Math.min(height, (dy + 1) * sy); ++py) {
    const h = Math.min(py + 1, (dy + 1) * sy) - Math.max(py, dy * sy);
    for (let px = Math.floor(dx * sx); px < Math.min(width, (dx + 1) * sx); ++px) {
      const w = Math.min(px + 1, (dx + 1) * sx) - Math.max(px, dx * sx);
      sum += rgba[4 * (py * width + px) + c] * w * h;
    }
  }
  return sum / (sx * sy);
}

// The largest difference from the mean over the canvas, and the channels whose mean is a whole
// number (a device pixel inside one colour, say) that do not show it exactly, or an alpha not
// opaque.
function compare(canvas, rgba) {
  const { width: across, height: down, device } = canvas;
  let worst = 0;
  let inexact = 0;
  for (let dy = 0; dy < down; ++dy) {
    for (let dx = 0; dx < across; ++dx) {
      for (let c = 0; c < 3; ++c) {
        const want = expected(rgba, across, down, dx, dy, c);
        const got = device[4 * (dy * across + dx) + c];
        worst = Math.max(worst, Math.abs(got - want));
        if (Math.abs(want - Math.round(want)) < 1e-9 && got !== Math.round(want)) ++inexact;
      }
      if (device[4 * (dy * across + dx) + 3] !== 255) ++inexact;
    }
  }
  return { worst, inexact };
}

const paint = (view, rgba, changed) => new Promise((done) => view.show(rgba, changed, done));

const sizes = [
  // [what, box width, box height, cell width]
  ['whole multiple 2x', 1280, 960, 4],
  ['free width, whole cells', 1000, 750, 4],
  ['free width and height', 883, 701, 1],
  ['just wider than the picture', 643, 482, 1],
];
for (const [name, boxWidth, boxHeight, cellWidth] of sizes) {
  for (const bandPixels of [0, 60000]) {
    test(`${name} (${boxWidth}x${boxHeight}), ${bandPixels ? 'in bands' : 'whole'}: each ` +
         'device pixel the mean of what it covers, after a whole frame and a changed box',
    async () => {
      const canvas = fakeCanvas(boxWidth, boxHeight);
      const view = attach(canvas, width, height, { aspect: 4 / 3, cellWidth, bandPixels });
      try {
        const first = frame(boxWidth);
        await paint(view, first);
        let result = compare(canvas, first);
        assert.ok(result.worst <= 0.51, `${result.worst} from the mean`);
        assert.equal(result.inexact, 0);
        // A box changed, its edges inside device pixels: only it is given, the rest as before.
        const second = new Uint8ClampedArray(first);
        const other = frame(boxHeight);
        const box = [101, 333, 47, 211];
        for (let y = box[2]; y < box[3]; ++y) {
          const row = 4 * y * width;
          second.set(other.subarray(row + 4 * box[0], row + 4 * box[1]), row + 4 * box[0]);
        }
        await paint(view, second, box);
        result = compare(canvas, second);
        assert.ok(result.worst <= 0.51, `${result.worst} from the mean after the change`);
        assert.equal(result.inexact, 0);
      } finally {
        view.detach();
      }
    });
  }
}
