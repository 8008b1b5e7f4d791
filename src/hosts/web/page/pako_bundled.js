// pako inside the page's own script, for the page that holds everything in one file and fetches
// nothing (built in place of pako_loader.js).
import pako from 'pako/dist/pako_deflate.min.js';

export const loadPako = () => Promise.resolve(pako);
