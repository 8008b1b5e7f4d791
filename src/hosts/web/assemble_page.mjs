// Puts a page's site together: index.html with the page's script (main.js and what it imports,
// the program's narrowfont.js among them) bundled, minified and inlined, so that the browser
// fetches no script before the program can start, beside the program's module and the PNG's
// compressor, which is fetched when a picture is first saved; and narrowfont.html, the same page
// holding those two as well, which runs opened from the disk.
//   node assemble_page.mjs PAGE_DIR BUILT_DIR SITE_DIR [FONT_LIST]
//   PAGE_DIR   the page's sources (index.html and its scripts)
//   BUILT_DIR  where narrowfont.js and narrowfont.wasm were linked
//   SITE_DIR   the site to write
//   FONT_LIST  the font files to offer, one "path<TAB>where it is used" a line; may be empty
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, statSync,
         writeFileSync } from 'node:fs';
import { basename, join, resolve } from 'node:path';
import * as esbuild from 'esbuild';

const [pageDir, builtDir, siteDir, fontList = ''] =
  process.argv.slice(2).map((path, i) => (i < 3 ? resolve(path) : path));
if (process.argv.length < 5) {
  console.error('usage: node assemble_page.mjs PAGE_DIR BUILT_DIR SITE_DIR [FONT_LIST]');
  process.exit(2);
}

// What index.html holds for the assembly to fill in, each exactly once.
const entryTag = '<script type="module" src="main.js"></script>';
const fontsMark = '<!-- font files -->';
const preloadTag =
  '<link rel="preload" href="narrowfont.wasm" as="fetch" type="application/wasm" crossorigin>';

function replaceOnce(text, mark, replacement) {
  const at = text.indexOf(mark);
  if (at === -1 || text.indexOf(mark, at + 1) !== -1) {
    throw new Error(`index.html must hold ${mark} exactly once`);
  }
  return text.slice(0, at) + replacement + text.slice(at + mark.length);
}

const escapeHtml = (text) =>
  text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');

// The page's script as one minified module. `replacing` maps a page source's name to the
// contents it is built with instead (the one-file page's own pako and program).
async function bundle(entry, replacing = {}) {
  const pageFiles = {
    name: 'page-files',
    setup(build) {
      // The program's script is linked, not written: it lies in the build tree.
      build.onResolve({ filter: /^\.\/narrowfont\.js$/ }, () => ({
        path: join(builtDir, 'narrowfont.js'),
      }));
      build.onLoad({ filter: /\.js$/ }, (args) => {
        const name = basename(args.path);
        if (!(name in replacing) || args.path !== join(pageDir, name)) return undefined;
        return { contents: replacing[name], resolveDir: pageDir, loader: 'js' };
      });
    },
  };
  const result = await esbuild.build({
    entryPoints: [join(pageDir, entry)],
    bundle: true,
    format: 'esm',
    minify: true,
    target: ['chrome109', 'firefox115', 'safari16'],
    legalComments: 'none',
    write: false,
    logLevel: 'warning',
    plugins: [pageFiles],
  });
  return result.outputFiles[0].text;
}

function inlineModule(code) {
  if (/<\/script/i.test(code)) {
    throw new Error('the page\'s script holds </script and cannot stand inside the page');
  }
  return `<script type="module">${code}</script>`;
}

// The font files, copied into fonts/ beside the page, each linked with its line.
function fontItems() {
  rmSync(join(siteDir, 'fonts'), { recursive: true, force: true });
  if (!fontList || !existsSync(fontList)) {
    return '<li>This build of the page carries no font files: <code>make web</code> builds them ' +
           'with <code>make fonts</code> and puts them here.</li>';
  }
  mkdirSync(join(siteDir, 'fonts'), { recursive: true });
  const lines = readFileSync(fontList, 'utf8').split('\n').filter((line) => line !== '');
  return lines.map((line) => {
    const tab = line.indexOf('\t');
    const [path, use] = tab === -1 ? [line, ''] : [line.slice(0, tab), line.slice(tab + 1)];
    if (!existsSync(path)) throw new Error(`${path} is missing: make fonts builds it`);
    const name = basename(path);
    const kilobytes = Math.ceil(statSync(path).size / 1024);
    copyFileSync(path, join(siteDir, 'fonts', name));
    return `<li><a href="fonts/${encodeURIComponent(name)}" download>${escapeHtml(name)}</a> ` +
           `(${kilobytes} KB): ${escapeHtml(use)}</li>`;
  }).join('\n');
}

const page = readFileSync(join(pageDir, 'index.html'), 'utf8');
mkdirSync(siteDir, { recursive: true });

const fonts = fontItems();
const served = replaceOnce(replaceOnce(page, entryTag, inlineModule(await bundle('main.js'))),
                           fontsMark, fonts);
writeFileSync(join(siteDir, 'index.html'), served);
copyFileSync(join(builtDir, 'narrowfont.wasm'), join(siteDir, 'narrowfont.wasm'));
writeFileSync(join(siteDir, 'pako_deflate.min.js'), await bundle('pako_deflate.js'));

// The one file: no preload of a file it holds; pako and the module (gzip, in base64) in its
// script. GNU gzip packs the module some 350 bytes smaller than zlib at its best.
const packed = execFileSync('gzip', ['-9nc', join(builtDir, 'narrowfont.wasm')],
                            { maxBuffer: 64 << 20 }).toString('base64');
const single = await bundle('main.js', {
  'pako_loader.js': readFileSync(join(pageDir, 'pako_bundled.js'), 'utf8'),
  'packed_program.js': `export const packedProgram = '${packed}';`,
});
writeFileSync(join(siteDir, 'narrowfont.html'),
              replaceOnce(replaceOnce(replaceOnce(page, preloadTag, ''), entryTag,
                                      inlineModule(single)),
                          fontsMark, fonts));
