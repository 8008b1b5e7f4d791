// The site as it is meant to be served: a static file server on 127.0.0.1 that sends each file's
// .br or .gz copy (made beside it when the site is built) to a browser that takes it, as a web
// server configured for precompressed files does. `make serve` runs it; the browser tests and
// benchmarks use it on a free port, also without compression (`compressed: false`), and count
// the bytes it sends.
//   node serve_site.mjs DIR [PORT]
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.conf': 'application/xml; charset=utf-8',
  '.h': 'text/plain; charset=utf-8',
  '.bdf': 'text/plain; charset=utf-8',
  '.ttf': 'font/ttf',
  '.otb': 'font/otf',
  '.woff2': 'font/woff2',
};

// The encodings a request takes, in the order the server prefers them.
function acceptedEncodings(request) {
  const header = request.headers['accept-encoding'] ?? '';
  const offered = header.split(',').map((part) => {
    const [name, ...parameters] = part.trim().toLowerCase().split(';');
    const quality = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    return { name, refused: quality !== undefined && Number(quality.slice(2)) === 0 };
  });
  return [['br', '.br'], ['gzip', '.gz']]
    .filter(([name]) => offered.some((o) => o.name === name && !o.refused));
}

export async function serveFolder(folder, { compressed = true, port = 0 } = {}) {
  const root = normalize(resolve(folder) + sep);
  const sent = { bytes: 0, files: [] };
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      // A malformed escape would otherwise reject the handler and end the whole server.
      response.writeHead(400).end();
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    const headers = {
      'Content-Type': types[extname(file)] ?? 'application/octet-stream',
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
    };
    // A file is there when it is: its compressed copies alone do not make it so.
    try {
      if (!(await stat(file)).isFile()) throw new Error('not a file');
    } catch {
      response.writeHead(404).end();
      return;
    }
    let body = null;
    if (compressed) {
      headers.Vary = 'Accept-Encoding';
      for (const [encoding, suffix] of acceptedEncodings(request)) {
        try {
          body = await readFile(file + suffix);
          headers['Content-Encoding'] = encoding;
          break;
        } catch {
          // no such copy: the next encoding, or the file as it is
        }
      }
    }
    try {
      body ??= await readFile(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
    sent.bytes += body.length;
    sent.files.push(path);
  });
  await new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', done);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    sent,
    // A browser that stays open (another site's) keeps its connections alive for minutes.
    close: () => new Promise((done) => {
      server.close(done);
      server.closeAllConnections();
    }),
  };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, port = '8000'] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node serve_site.mjs DIR [PORT]');
    process.exit(2);
  }
  const site = await serveFolder(folder, { port: Number(port) });
  console.log(`Serving ${folder} at ${site.url} (Ctrl+C ends it)`);
}
