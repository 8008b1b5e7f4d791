'use strict';
// The program's module, compiled once for every run: from the one-file page's own copy (base64
// of its gzip), else fetched from the server. Begun in the page's head, so that it compiles while
// the rest of the page arrives and is laid out. A failed fetch is not kept, so that the next run
// tries again; its failure is reported when a run asks for the module.
var narrowfontModule = (function () {
  let compiled = null;
  function load() {
    compiled ??= compileProgram().catch((error) => {
      compiled = null;
      throw error;
    });
    return compiled;
  }
  async function compileProgram() {
    if (typeof narrowfontWasmGzip === 'string') {
      const packed = Uint8Array.from(atob(narrowfontWasmGzip), (c) => c.charCodeAt(0));
      const bytes = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
      return WebAssembly.compile(await new Response(bytes).arrayBuffer());
    }
    let response;
    try {
      response = await fetch('narrowfont.wasm');
    } catch {
      throw new Error(location.protocol === 'file:'
        ? 'Opened from the disk, this page cannot load its program file. Open narrowfont.html ' +
          'instead, which holds everything, or serve this folder with a web server.'
        : 'The server did not answer. Check the connection and reload the page.');
    }
    if (!response.ok) {
      throw new Error(`The program file narrowfont.wasm is missing on the server (HTTP ` +
                      `${response.status}). Reload the page; if it stays missing, the site is ` +
                      'incomplete and only its owner can mend it.');
    }
    // Compiled while it arrives, where the server names it WebAssembly.
    if (response.headers.get('Content-Type')?.startsWith('application/wasm')) {
      return WebAssembly.compileStreaming(response);
    }
    return WebAssembly.compile(await response.arrayBuffer());
  }


  load().catch(() => {});
  return load;
})();
