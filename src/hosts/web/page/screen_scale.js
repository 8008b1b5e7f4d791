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
// With `bandPixels`, a repaint larger than that many device pixels is done in bands of about
// that many, in tasks of their own after the caller's (a program that has just drawn its frame
// may have taken a while), each task painting bands for up to `taskMs` milliseconds, so that
// none keeps the page from answering for long and a fast device paints a whole frame in one
// task; `painted` is called once the last band is done (at once where no band was needed).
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
                       { aspect = width / height, cellWidth = 1, bandPixels = 0,
                         taskMs = 10 } = {}) {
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
  function paintBands() {
    const start = performance.now();
    while (pending) {
      const [x0, x1, y0, y1] = pending;
      const end = Math.min(y1, y0 + Math.max(1, Math.ceil(bandPixels / (x1 - x0))));
      paint(x0, x1, y0, end);
      if (end === y1) {
        pending = null;
        painted();
        return;
      }
      pending = [x0, x1, end, y1];
      if (performance.now() - start >= taskMs) {
        nextTask.port2.postMessage(null);
        return;
      }
    }
  }
  nextTask.port1.onmessage = paintBands;

  // Device pixels [x0, x1) x [y0, y1) of the canvas, from the picture. Each picture row is
  // mixed across the device columns once (a line): a device column inside one block, or on the
  // edge of two blocks of one colour, takes that colour whole; only one on the edge of two
  // colours is mixed, its three channels kept unrounded. Each device row is then its picture
  // row's line, or two lines mixed by their shares where they differ. Whole colours are copied
  // as they are, four bytes at a time: most of the EGA screen is black, and most of its text is
  // blocks of one colour, so most device pixels cost a copy, even before the browser has
  // optimised this code (the first frame is painted by code that has never run).
  function paint(x0, x1, y0, y1) {
    if (x1 <= x0 || y1 <= y0) return;
    if (columns.smaller || rows.smaller) {
      paintAveraged(x0, x1, y0, y1);
      return;
    }
    const across = x1 - x0;
    const out = scratch(across, y1 - y0);
    const data = out.data;
    const whole = new Uint32Array(data.buffer);
    const source = new Uint32Array(picture.buffer);
    // Picture row r across the device columns: `colours`, each column's colour where it takes
    // one whole; `mixed`, the columns that take two, and their channels (`any`: some do). Rows
    // are taken from the top down, a device row at most two of them: two lines, reused, are
    // enough, row r in line r % 2.
    const lines = out.lines;
    lines[0].row = -1;
    lines[1].row = -1;
    const first = columns.first;
    const share = columns.share;
    const firstColumn = first[x0];
    const lastColumn = Math.min(first[x1 - 1] + 1, width - 1);
    const line = (r) => {
      const found = lines[r % 2];
      if (found.row === r) return found;
      const { colours, mixed, channels } = found;
      found.row = r;
      if (found.any) mixed.fill(0);
      found.any = false;
      const row = r * width;
      // A row of one colour over the columns shown (as most of the screen's black is) is that
      // colour throughout: one look at each picture pixel, none at each device pixel.
      const one = source[row + firstColumn];
      let x = firstColumn + 1;
      while (x <= lastColumn && source[row + x] === one) ++x;
      if (x > lastColumn) {
        colours.fill(one);
        return found;
      }
      for (let d = x0, i = 0; d < x1; ++d, ++i) {
        const left = first[d];
        const colour = source[row + left];
        colours[i] = colour;
        const wx = share[d];
        if (wx === 1 || left + 1 >= width || source[row + left + 1] === colour) continue;
        found.any = true;
        mixed[i] = 1;
        const from = 4 * (row + left);
        channels[3 * i] = picture[from] * wx + picture[from + 4] * (1 - wx);
        channels[3 * i + 1] = picture[from + 1] * wx + picture[from + 5] * (1 - wx);
        channels[3 * i + 2] = picture[from + 2] * wx + picture[from + 6] * (1 - wx);
      }
      return found;
    };
    // Channel c of column i of a line, unrounded.
    const channel = (l, i, c) => (l.mixed[i] === 1 ? l.channels[3 * i + c]
                                                   : (l.colours[i] >>> (8 * c)) & 255);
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
      const upper = line(top);
      const lower = wy === 1 || top + 1 >= height ? upper : line(top + 1);
      if (upper === lower && !upper.any) {
        whole.set(upper.colours, at);
        continue;
      }
      const wl = 1 - wy;
      for (let i = 0, o = 4 * at; i < across; ++i, o += 4) {
        const colour = upper.colours[i];
        if (colour === lower.colours[i] && upper.mixed[i] === 0 && lower.mixed[i] === 0) {
          whole[at + i] = colour;
          continue;
        }
        // The clamped array rounds.
        data[o] = channel(upper, i, 0) * wy + channel(lower, i, 0) * wl;
        data[o + 1] = channel(upper, i, 1) * wy + channel(lower, i, 1) * wl;
        data[o + 2] = channel(upper, i, 2) * wy + channel(lower, i, 2) * wl;
        data[o + 3] = 255;
      }
    }
    context.putImageData(out.image, x0, y0, 0, 0, across, y1 - y0);
  }

  // The pixels a paint of `across` x `down` device pixels writes, and its two lines: kept from
  // one paint to the next of the same width (the bands of a frame), so that a frame's bands do
  // not each leave a few hundred kilobytes for the garbage collector; a whole large canvas's
  // worth (a repaint after a resize) is not kept.
  let kept = null;
  function scratch(across, down) {
    if (kept !== null && kept.image.width === across && kept.image.height >= down) return kept;
    const image = context.createImageData(across, down);
    const line = () => ({ row: -1, any: false, colours: new Uint32Array(across),
                          mixed: new Uint8Array(across), channels: new Float64Array(3 * across) });
    const made = { image, data: image.data, lines: [line(), line()] };
    if (across * down <= 1 << 18) kept = made;
    return made;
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
        nextTask.port2.postMessage(null);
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

