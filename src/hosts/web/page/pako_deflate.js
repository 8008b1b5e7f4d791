// What the site serves as pako_deflate.min.js (pako_loader.js): pako's own deflate build, the
// part of pako the PNG needs, as a module.
import pako from 'pako/dist/pako_deflate.min.js';

export const { deflate, gzip } = pako;
