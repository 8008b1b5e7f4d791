// The program's module inside the page (base64 of its gzip), for the page that holds everything
// in one file; null in the served site, which fetches narrowfont.wasm. The build of the one file
// writes the module here.
export const packedProgram = null;
