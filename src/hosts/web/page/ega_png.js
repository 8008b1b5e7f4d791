// The frame as the desktop's screenshots hold it: a 4-bit indexed PNG with the EGA palette and
// pHYs 48:35 (the monitor's tall pixels), rows unfiltered, compressed at zlib's default level in
// IDAT chunks of 8192 bytes: what libpng writes with its defaults, byte for byte. pako, the port
// of zlib (whose output it matches), compresses; it is loaded the first time a frame is saved
// (pako_loader.js).
import { loadPako } from './pako_loader.js';

const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const idatSize = 8192;

// zlib's CRC-32, which PNG's chunks use: a gzip member's trailer carries it for its data.
function crc32(pako, bytes) {
  const member = pako.gzip(bytes, { level: 0 });
  const end = member.length;
  return (member[end - 8] | member[end - 7] << 8 | member[end - 6] << 16 |
          member[end - 5] << 24) >>> 0;
}

function uint32(value) {
  return [value >>> 24, value >>> 16 & 0xff, value >>> 8 & 0xff, value & 0xff];
}

function chunk(pako, type, data) {
  const typed = new Uint8Array(4 + data.length);
  for (let i = 0; i < 4; ++i) typed[i] = type.charCodeAt(i);
  typed.set(data, 4);
  return [new Uint8Array(uint32(data.length)), typed, new Uint8Array(uint32(crc32(pako, typed)))];
}

// Colour attributes one byte a pixel, two pixels a byte in the file, each row after filter 0.
function packedRows(frame, width, height) {
  const rowBytes = 1 + Math.ceil(width / 2);
  const rows = new Uint8Array(rowBytes * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const shift = x % 2 === 0 ? 4 : 0;
      rows[y * rowBytes + 1 + (x >> 1)] |= (frame[y * width + x] & 0x0f) << shift;
    }
  }
  return rows;
}

// `monitorPixels` false: square pixels, with no pHYs, as the desktop writes those too.
// libpng's window for a small picture: halved while the data and zlib's 262 bytes of lookahead
// still fit in half of it, which changes the compressed bytes.
function windowBits(dataSize) {
  let bits = 15;
  if (dataSize <= 16384) {
    for (let half = 1 << (bits - 1); dataSize + 262 <= half; half >>= 1) --bits;
  }
  return bits;
}

// And the window its zlib header then names: smaller still where the data alone fits in half
// of it (libpng leaves out the lookahead there), with the header's check bits made anew.
function nameSmallerWindow(stream, dataSize) {
  let info = stream[0] >> 4;
  let half = 1 << (info + 7);
  if (dataSize > 16384 || (stream[0] & 0x0f) !== 8 || info > 7 || dataSize > half) return;
  do {
    half >>= 1;
    --info;
  } while (info > 0 && dataSize <= half);
  stream[0] = info << 4 | 8;
  const level = stream[1] & 0xe0;
  stream[1] = level + 0x1f - ((stream[0] << 8) + level) % 0x1f;
}

export async function encode(frame, width, height, paletteRgb, monitorPixels = true) {
  const pako = await loadPako();
  const header = [...uint32(width), ...uint32(height), 4, 3, 0, 0, 0];
  const pixelShape = [...uint32(48), ...uint32(35), 0];
  const rows = packedRows(frame, width, height);
  const compressed = pako.deflate(rows, { windowBits: windowBits(rows.length) });
  nameSmallerWindow(compressed, rows.length);
  const parts = [new Uint8Array(signature), ...chunk(pako, 'IHDR', header),
                 ...chunk(pako, 'PLTE', paletteRgb)];
  if (monitorPixels) parts.push(...chunk(pako, 'pHYs', pixelShape));
  for (let at = 0; at < compressed.length; at += idatSize) {
    parts.push(...chunk(pako, 'IDAT', compressed.subarray(at, at + idatSize)));
  }
  parts.push(...chunk(pako, 'IEND', []));
  const file = new Uint8Array(parts.reduce((size, part) => size + part.length, 0));
  parts.reduce((at, part) => (file.set(part, at), at + part.length), 0);
  return file;
}

// Hands the file to the browser as a download. The address outlives the click a while: some
// browsers read it only after the click's handler has returned.
export function download(png, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

