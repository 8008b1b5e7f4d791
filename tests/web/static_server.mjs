// The browser tests' and benchmarks' file server: the site's own (serve_site.mjs), on a free port
// of 127.0.0.1, closed by the caller, counting the bytes it sends; compressed as the site is
// meant to be served unless `compressed: false`.
export { serveFolder } from '../../src/hosts/web/serve_site.mjs';
