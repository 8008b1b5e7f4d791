// pako's deflate (pako_deflate.min.js, which the site's build makes from npm's pako), fetched
// from beside the page the first time a picture is saved: the page starts without it. A failed
// load is forgotten, so that the next save tries again (the server may be back); that try asks
// for the file under another address, as a browser may keep a module's failure for its address.
// The page that holds everything in one file is built with pako_bundled.js in this one's place.
let loaded = null;
let failures = 0;

export function loadPako() {
  loaded ??= import(new URL(`pako_deflate.min.js${failures ? `?try=${failures}` : ''}`,
                            document.baseURI).href).catch(() => {
    loaded = null;
    ++failures;
    throw new Error('its compression script, pako_deflate.min.js, could not be loaded from the ' +
                    'server');
  });
  return loaded;
}
