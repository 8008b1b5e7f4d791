// A small picture (the EGA frame, or any canvas of pixel art) shown on a canvas as large as the
// box it sits in (its parent element) allows at the picture's shape (`aspect`, its width over
// its height as shown; square pixels unless given), in the device's own pixels: each
// picture pixel a block of whole device pixels, and where a block edge falls inside a device
// pixel, that one device pixel takes each colour by the share of it the colour covers (in a box
// smaller than the picture, each device pixel the mean of the picture pixels it covers). A
// browser's own scaling of a small canvas (nearest neighbour) makes some pixel columns one device
// pixel wide and others two, which shows as bands of bold and thin letters.
// With `cellWidth` (the font's 4 pixels), the picture is made as wide as the box allows in steps
// that give every cell of that many pixels the same whole number of device pixels: then no
// letter of a line differs from another, not even by a softened edge. Where such a step would
// give up more than an eighth of the width (a small box), and below the picture's own width,
// the width is kept as it is. Where the size is a whole multiple of the picture, every block
// is exact.
//
//   const view = attach(canvas, 640, 350, { aspect: 4 / 3, cellWidth: 4 });
//   view.show(rgba);        // the picture, RGBA row by row (a Uint8ClampedArray, copied)
//   view.show(rgba, [x0, x1, y0, y1])  // the same where only those pixels can have changed
//   view.show(rgba, changed, painted)  // painted() once it is on the canvas
//   view.whenPainted(then)  // then() once what was shown is on the canvas
// With `bandPixels`, a large repaint is done in bands of about that many device pixels, each in
// a task of its own, so that none keeps the page from answering for long; `painted` is called
// once the last band is done (at once where no band was needed).
//   view.detach()           // stops following the box, before a picture of another size or
//                           // shape is attached to the same canvas
// For each of `size` device pixels over `source` picture pixels: the first picture pixel it
// covers, how many it covers (`count`) and the share of it each covers (`weights`, `across`
// a device pixel), and, where it covers at most two, the first one's share (`share`; the rest
// is the next one's). A device pixel spans at most two picture pixels while size >= source;
// in a smaller box (`smaller`) it takes the average of the several it covers.
function coverage(source, size) {
  const first = new Int32Array(size);
  const count = new Int32Array(size);
  const share = new Float32Array(size);
  const step = source / size;
  const across = Math.ceil(step) + 1;
  const weights = new Float32Array(size * across);
  for (let i = 0; i < size; ++i) {
    const start = i * step;
    const end = Math.min(start + step, source);
    const pixel = Math.min(Math.floor(start), source - 1);
    first[i] = pixel;
    let n = 0;
    for (let p = pixel; p < end && n < across; ++p, ++n) {
      weights[i * across + n] = (Math.min(p + 1, end) - Math.max(p, start)) / step;
    }
    count[i] = Math.max(1, n);
    share[i] = n > 1 ? weights[i * across] : 1;
  }
  return { first, count, share, weights, across, smaller: size < source };
}

// The device pixels that show picture pixels [from, to) of one axis.
function deviceSpan(map, from, to) {
  let start = 0;
  while (start < map.first.length && map.first[start] + map.count[start] - 1 < from) ++start;
  let end = start;
  while (end < map.first.length && map.first[end] < to) ++end;
  return [start, end];
}

// The canvas's size in device pixels for a box of boxWidth x boxHeight device pixels.
function fitted(boxWidth, boxHeight, width, aspect, cellWidth) {
  const step = width / cellWidth;
  let deviceWidth = Math.max(1, Math.floor(Math.min(boxWidth, boxHeight * aspect) + 0.01));
  if (deviceWidth >= width && deviceWidth % step <= deviceWidth / 8) {
    deviceWidth -= deviceWidth % step;
  }
  return [deviceWidth, Math.max(1, Math.round(deviceWidth / aspect))];
}

export function attach(canvas, width, height,
                       { aspect = width / height, cellWidth = 1, bandPixels = 0 } = {}) {
  const box = canvas.parentElement;
  const context = canvas.getContext('2d', { alpha: false });
  // Opaque black, as a canvas without alpha starts.
  let picture = new Uint8ClampedArray(new Uint32Array(width * height).fill(0xff000000).buffer);
  let columns = null;
  let rows = null;

  // The device pixels [x0, x1) x [y0, y1) still to be painted in bands, and what waits for them.
  let pending = null;
  let waiting = [];
  const nextTask = new MessageChannel();
  function painted() {
    const done = waiting;
    waiting = [];
    for (const then of done) then();
  }
  function paintBand() {
    if (!pending) return;
    const [x0, x1, y0, y1] = pending;
    const end = Math.min(y1, y0 + Math.max(1, Math.ceil(bandPixels / (x1 - x0))));
    paint(x0, x1, y0, end);
    if (end < y1) {
      pending = [x0, x1, end, y1];
      nextTask.port2.postMessage(null);
      return;
    }
    pending = null;
    painted();
  }
  nextTask.port1.onmessage = paintBand;

  // Device pixels [x0, x1) x [y0, y1) of the canvas, from the picture. Each picture row is
  // mixed across the device columns once (most device pixels lie inside one block and take its
  // colour whole; those on a block edge take each colour by its share), then each device row
  // is its picture row's mix, or two of them mixed by their shares. A device row that shows the
  // same picture row whole as the row above it is that row again, copied; one whose picture
  // rows are of a single colour throughout (as most of the EGA screen's black is) is that
  // colour.
  function paint(x0, x1, y0, y1) {
    if (x1 <= x0 || y1 <= y0) return;
    if (columns.smaller || rows.smaller) {
      paintAveraged(x0, x1, y0, y1);
      return;
    }
    const across = x1 - x0;
    const out = context.createImageData(across, y1 - y0);
    const data = out.data;
    const whole = new Uint32Array(data.buffer);
    const source = new Uint32Array(picture.buffer);
    const firstColumn = columns.first[x0];
    const lastColumn = Math.min(columns.first[x1 - 1] + 1, width - 1);
    // The one colour of picture row r over the columns shown, or -1 where it has several.
    const oneColour = (r) => {
      const row = r * width;
      const colour = source[row + firstColumn];
      for (let x = firstColumn + 1; x <= lastColumn; ++x) {
        if (source[row + x] !== colour) return -1;
      }
      return colour;
    };
    // Picture row r mixed across the device columns, three unrounded channels a column.
    const mixes = new Map();
    const mixed = (r) => {
      let mix = mixes.get(r);
      if (mix) return mix;
      mix = new Float64Array(3 * across);
      const row = r * width;
      for (let x = x0, i = 0; x < x1; ++x, i += 3) {
        const left = columns.first[x];
        const wx = columns.share[x];
        const from = 4 * (row + left);
        if (wx === 1) {
          mix[i] = picture[from];
          mix[i + 1] = picture[from + 1];
          mix[i + 2] = picture[from + 2];
          continue;
        }
        const next = left + 1 < width ? from + 4 : from;
        mix[i] = picture[from] * wx + picture[next] * (1 - wx);
        mix[i + 1] = picture[from + 1] * wx + picture[next + 1] * (1 - wx);
        mix[i + 2] = picture[from + 2] * wx + picture[next + 2] * (1 - wx);
      }
      mixes.delete(r - 2);  // rows are taken from the top down: two at a time are enough
      mixes.set(r, mix);
      return mix;
    };
    let wholeRowAbove = -1;  // the picture row the device row above showed whole, if it did
    let at = 0;
    for (let y = y0; y < y1; ++y, at += across) {
      const wy = rows.share[y];
      const top = rows.first[y];
      if (wy === 1 && top === wholeRowAbove) {
        whole.copyWithin(at, at - across, at);
        continue;
      }
      wholeRowAbove = wy === 1 ? top : -1;
      const below = top + 1 < height ? top + 1 : top;
      const colour = oneColour(top);
      if (colour !== -1 && (wy === 1 || oneColour(below) === colour)) {
        whole.fill(colour, at, at + across);
        continue;
      }
      const upper = mixed(top);
      if (wy === 1) {
        for (let i = 0, o = 4 * at; i < 3 * across; i += 3, o += 4) {
          data[o] = upper[i];  // the clamped array rounds
          data[o + 1] = upper[i + 1];
          data[o + 2] = upper[i + 2];
          data[o + 3] = 255;
        }
        continue;
      }
      const lower = mixed(below);
      const wl = 1 - wy;
      for (let i = 0, o = 4 * at; i < 3 * across; i += 3, o += 4) {
        data[o] = upper[i] * wy + lower[i] * wl;
        data[o + 1] = upper[i + 1] * wy + lower[i + 1] * wl;
        data[o + 2] = upper[i + 2] * wy + lower[i + 2] * wl;
        data[o + 3] = 255;
      }
    }
    context.putImageData(out, x0, y0);
  }

  // The same where the canvas is smaller than the picture on an axis: each device pixel the
  // mean of the picture pixels it covers, by the share of it each covers, so that no column
  // or row of a letter drops out.
  function paintAveraged(x0, x1, y0, y1) {
    const out = context.createImageData(x1 - x0, y1 - y0);
    const data = out.data;
    let at = 0;
    for (let y = y0; y < y1; ++y) {
      for (let x = x0; x < x1; ++x, at += 4) {
        let red = 0;
        let green = 0;
        let blue = 0;
        for (let j = 0; j < rows.count[y]; ++j) {
          const wy = rows.weights[y * rows.across + j];
          const row = (rows.first[y] + j) * width;
          for (let i = 0; i < columns.count[x]; ++i) {
            const w = wy * columns.weights[x * columns.across + i];
            const from = 4 * (row + columns.first[x] + i);
            red += picture[from] * w;
            green += picture[from + 1] * w;
            blue += picture[from + 2] * w;
          }
        }
        data[at] = red;  // the clamped array rounds
        data[at + 1] = green;
        data[at + 2] = blue;
        data[at + 3] = 255;
      }
    }
    context.putImageData(out, x0, y0);
  }

  let shown = false;
  let ratio = 0;  // the device pixel ratio the canvas's CSS size was set for
  function resize(boxWidth, boxHeight) {
    const [deviceWidth, deviceHeight] = fitted(boxWidth, boxHeight, width, aspect, cellWidth);
    if (canvas.width === deviceWidth && canvas.height === deviceHeight &&
        ratio === devicePixelRatio) {
      return;
    }
    ratio = devicePixelRatio;
    canvas.width = deviceWidth;
    canvas.height = deviceHeight;
    canvas.style.width = `${deviceWidth / devicePixelRatio}px`;
    canvas.style.height = `${deviceHeight / devicePixelRatio}px`;
    columns = coverage(width, deviceWidth);
    rows = coverage(height, deviceHeight);
    // A canvas made anew is black: a picture not yet shown needs no painting. Bands still to
    // come were of the canvas before; this paints them all.
    if (shown) paint(0, deviceWidth, 0, deviceHeight);
    if (pending) {
      pending = null;
      painted();
    }
  }

  // The box's size in device pixels, as the browser lays it out; where it cannot say, or says
  // otherwise than the CSS size and the device pixel ratio do (as an emulated ratio makes it),
  // the CSS size times the ratio.
  const observer = new ResizeObserver(([entry]) => {
    const css = entry.contentBoxSize[0];
    let boxWidth = css.inlineSize * devicePixelRatio;
    let boxHeight = css.blockSize * devicePixelRatio;
    const device = entry.devicePixelContentBoxSize?.[0];
    if (device && Math.abs(device.inlineSize - boxWidth) <= 1 &&
        Math.abs(device.blockSize - boxHeight) <= 1) {
      boxWidth = device.inlineSize;
      boxHeight = device.blockSize;
    }
    resize(boxWidth, boxHeight);
  });
  try {
    observer.observe(box, { box: 'device-pixel-content-box' });
  } catch {
    observer.observe(box);
  }
  const fit = () => {
    const { width: boxWidth, height: boxHeight } = box.getBoundingClientRect();
    resize(boxWidth * devicePixelRatio, boxHeight * devicePixelRatio);
  };
  fit();
  // A new device pixel ratio (the window moved to another screen, the page was zoomed) need not
  // resize the CSS box, and not every browser then reports the device box anew.
  let attached = true;
  const watchRatio = () => {
    matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener('change', () => {
      if (!attached) return;
      fit();
      watchRatio();
    }, { once: true });
  };
  watchRatio();

  // The picture pixels where `rgba` differs from the picture shown, as show takes them.
  function differences(rgba) {
    const next = new Uint32Array(rgba.buffer, rgba.byteOffset, width * height);
    const last = new Uint32Array(picture.buffer);
    let x0 = width;
    let x1 = 0;
    let y0 = height;
    let y1 = 0;
    for (let y = 0; y < height; ++y) {
      const row = y * width;
      let x = 0;
      while (x < width && next[row + x] === last[row + x]) ++x;
      if (x === width) continue;
      let end = width;
      while (next[row + end - 1] === last[row + end - 1]) --end;
      x0 = Math.min(x0, x);
      x1 = Math.max(x1, end);
      y0 = Math.min(y0, y);
      y1 = y + 1;
    }
    return [x0, x1, y0, y1];
  }

  return {
    // Repaints only the device pixels of the picture pixels that changed: a clock's second
    // costs its few digits, not the whole screen. A caller that knows what changed gives it,
    // as [x0, x1, y0, y1] (picture pixels, ends excluded), and the picture is not searched;
    // pixels outside it must be as last shown.
    show(rgba, changed = differences(rgba), then = null) {
      const [x0, x1, y0, y1] = changed;
      if (then) waiting.push(then);
      if (x1 <= x0 || y1 <= y0) {
        if (!pending) painted();
        return;
      }
      shown = true;
      const next = new Uint32Array(rgba.buffer, rgba.byteOffset, width * height);
      const last = new Uint32Array(picture.buffer);
      for (let row = y0 * width; row < y1 * width; row += width) {
        last.set(next.subarray(row + x0, row + x1), row + x0);
      }
      const [dx0, dx1] = deviceSpan(columns, x0, x1);
      const [dy0, dy1] = deviceSpan(rows, y0, y1);
      if (pending) {
        // Bands still to come: this joins them.
        pending = [Math.min(pending[0], dx0), Math.max(pending[1], dx1),
                   Math.min(pending[2], dy0), Math.max(pending[3], dy1)];
      } else if (bandPixels > 0 && (dx1 - dx0) * (dy1 - dy0) > bandPixels) {
        pending = [dx0, dx1, dy0, dy1];
        paintBand();
      } else {
        paint(dx0, dx1, dy0, dy1);
        painted();
      }
    },
    // `then` once every band still to come is painted (at once where none is).
    whenPainted(then) {
      waiting.push(then);
      if (!pending) painted();
    },
    detach() {
      attached = false;
      observer.disconnect();
      pending = null;
      nextTask.port1.close();
    },
  };
}

