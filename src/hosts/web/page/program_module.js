// The program's module, compiled once for every run: from the one-file page's own copy (base64
// of its gzip, packed_program.js), else fetched from the server (the page's head preloads it, so
// that it arrives while the rest of the page does). A failed fetch is not kept, so that the next
// run tries again; its failure is reported when a run asks for the module.
import { packedProgram } from './packed_program.js';

let compiled = null;
let fetching = null;  // the fetch under way, to call off
let forgotten = 0;    // fetches called off: the next asks by another address
export function loadProgramModule() {
  compiled ??= compileProgram().catch((error) => {
    compiled = null;
    throw error;
  });
  return compiled;
}

// A fetch that has not answered for too long is called off, and the next run asks afresh: a
// request that hangs would otherwise stand for every run after it.
export function forgetProgramModule() {
  ++forgotten;
  fetching?.abort();
  fetching = null;
  compiled = null;
}
async function compileProgram() {
  if (packedProgram !== null) {
    const packed = Uint8Array.from(atob(packedProgram), (c) => c.charCodeAt(0));
    const bytes = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return WebAssembly.compile(await new Response(bytes).arrayBuffer());
  }
  let response;
  const controller = new AbortController();
  fetching = controller;
  try {
    // A browser may hand a new request the answer of one still hanging for the same address
    // (the page head's preload, say): after one is called off, the address differs.
    const address = forgotten === 0 ? 'narrowfont.wasm' : `narrowfont.wasm?again=${forgotten}`;
    response = await fetch(address, { signal: controller.signal });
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
