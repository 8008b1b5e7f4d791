// Puts a page's site together: index.html with the page's script (main.js and what it imports,
// the program's narrowfont.js among them) bundled, minified and inlined where the page starts
// the demonstration, beside the program's module, the PNG's compressor (fetched when a picture is
// first saved), the font files, the licence and the preview picture, each text file and the
// module also as .gz and .br for a server to send as they are; and narrowfont.html, the same
// page holding the module and the compressor as well, which runs opened from the disk and so
// links no file of the site.
//   node assemble_page.mjs --page DIR --program DIR --site DIR [--fonts LIST] [--preview PNG]
//                          [--source-url URL] [--source-archive TAR.GZ]
//   --page        the page's sources (index.html and its scripts)
//   --program     where narrowfont.js and narrowfont.wasm were linked
//   --site        the site to write
//   --fonts       the font files to offer, one "path<TAB>where it is used" a line
//   --preview     the picture a shared link shows (a frame of the demonstration)
//   --source-url  where the source is published, linked from the page's foot
//   --source-archive  the source as a .tar.gz, offered from the page's foot beside the page
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync,
         writeFileSync } from 'node:fs';
import { basename, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import * as esbuild from 'esbuild';

const { values: options } = parseArgs({
  options: Object.fromEntries(['page', 'program', 'site', 'fonts', 'preview', 'source-url',
                               'source-archive']
    .map((name) => [name, { type: 'string', default: '' }])),
});
if (!options.page || !options.program || !options.site) {
  console.error('usage: node assemble_page.mjs --page DIR --program DIR --site DIR ' +
                '[--fonts LIST] [--preview PNG] [--source-url URL] [--source-archive TAR.GZ]');
  process.exit(2);
}
const pageDir = resolve(options.page);
const builtDir = resolve(options.program);
const siteDir = resolve(options.site);
const projectDir = fileURLToPath(new URL('../../../', import.meta.url));

// What index.html holds for the assembly to fill in, each exactly once.
const marks = {
  entry: '<script src="main.js"></script>',
  fonts: '<!-- font files -->',
  preview: '<!-- preview picture -->',
  licence: '<!-- licence link -->',
  source: '<!-- source -->',
  preload:
    '<link rel="preload" href="narrowfont.wasm" as="fetch" type="application/wasm" crossorigin>',
};

function fill(text, fills) {
  for (const [name, replacement] of Object.entries(fills)) {
    const mark = marks[name];
    const at = text.indexOf(mark);
    if (at === -1 || text.indexOf(mark, at + 1) !== -1) {
      throw new Error(`index.html must hold ${mark} exactly once`);
    }
    text = text.slice(0, at) + replacement + text.slice(at + mark.length);
  }
  return text;
}

const escapeHtml = (text) => text.replaceAll('&', '&amp;').replaceAll('<', '&lt;')
  .replaceAll('>', '&gt;').replaceAll('"', '&quot;');

// The page's script as one minified script that runs where it stands (the page reads on while
// the program's module arrives; the script waits for the rest itself). `replacing` maps a page
// source's name to the contents it is built with instead (the one-file page's own pako and
// program module).
async function bundle(entry, { format = 'iife', replacing = {} } = {}) {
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
    format,
    minify: true,
    target: ['chrome109', 'firefox115', 'safari16'],
    legalComments: 'none',
    // The program's script asks where it was loaded from, which the page never needs: it hands
    // the program its module itself.
    define: format === 'iife' ? { 'import.meta.url': 'document.baseURI' } : {},
    write: false,
    logLevel: 'warning',
    nodePaths: [join(projectDir, 'node_modules')],
    plugins: [pageFiles],
  });
  return result.outputFiles[0].text;
}

function inlineScript(code) {
  if (/<\/script/i.test(code)) {
    throw new Error('the page\'s script holds </script and cannot stand inside the page');
  }
  return `<script>${code}</script>`;
}

// The font files, copied into fonts/ beside the page, each linked with its line.
function fontList() {
  rmSync(join(siteDir, 'fonts'), { recursive: true, force: true });
  if (!options.fonts || !existsSync(options.fonts)) {
    return '<p>This build of the page carries no font files: <code>make web</code> builds them ' +
           'with <code>make fonts</code> and puts them here.</p>';
  }
  mkdirSync(join(siteDir, 'fonts'), { recursive: true });
  const lines = readFileSync(options.fonts, 'utf8').split('\n').filter((line) => line !== '');
  const items = lines.map((line) => {
    const tab = line.indexOf('\t');
    const [path, use] = tab === -1 ? [line, ''] : [line.slice(0, tab), line.slice(tab + 1)];
    if (!existsSync(path)) throw new Error(`${path} is missing: make fonts builds it`);
    const name = basename(path);
    const kilobytes = Math.ceil(statSync(path).size / 1024);
    copyFileSync(path, join(siteDir, 'fonts', name));
    return `<li><a href="fonts/${encodeURIComponent(name)}" download>${escapeHtml(name)}</a> ` +
           `(${kilobytes} KB): ${escapeHtml(use)}</li>`;
  });
  // fontconfig's opt-in for the OTB's bitmap strikes, which the install lines name.
  const optIn = '69-narrowfont-bitmap.conf';
  copyFileSync(join(projectDir, 'data', 'fontconfig', optIn), join(siteDir, 'fonts', optIn));
  return `<ul id="font-files">\n${items.join('\n')}\n</ul>\n<p>And <a href="fonts/${optIn}" ` +
         `download>${optIn}</a>, which lets GTK and Pango draw from the OTB's bitmaps (below).</p>`;
}

// The foot's word on the source: where it is published, and the tree the site was built from
// as a file beside the page (which the one file, having nothing beside it, does not link).
const sourceArchive = 'narrowfont-source.tar.gz';
function sourceLine({ besideThePage }) {
  const url = options['source-url'];
  const archive = besideThePage && options['source-archive'] &&
                  existsSync(options['source-archive']);
  const parts = [];
  if (url) parts.push(`<a href="${escapeHtml(url)}">${escapeHtml(url)}</a>`);
  if (archive) {
    const kilobytes = Math.ceil(statSync(options['source-archive']).size / 1024);
    parts.push(`<a href="${sourceArchive}" download>${sourceArchive}</a> (${kilobytes} KB), ` +
               'the committed tree this page was built from');
  }
  if (parts.length === 0) {
    return 'Its source, with the README that tells how everything here is made, is the ' +
           'narrowfont repository.';
  }
  return `Its source, with the README that tells how everything here is made: ` +
         `${parts.join('; ')}.`;
}

// The files a server sends compressed, as .gz and .br beside each: every text file and the
// program's module; the font files' own formats are compressed already, or small.
const compressible = new Set(['.html', '.js', '.wasm', '.txt', '.bdf', '.h', '.conf', '.ttf',
                              '.otb']);
function compressBeside(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) {
      compressBeside(path);
    } else if (compressible.has(extname(entry.name))) {
      const bytes = readFileSync(path);
      writeFileSync(`${path}.gz`, gzipSync(bytes, { level: 9 }));
      writeFileSync(`${path}.br`, brotliCompressSync(bytes, {
        params: { [constants.BROTLI_PARAM_QUALITY]: 11,
                  [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
      }));
    } else if (/\.(gz|br)$/.test(entry.name)) {
      // The compressed copy of a file the site no longer has (a file of its own, as the console
      // fonts are, has no compressible name beneath).
      const original = path.slice(0, -3);
      if (compressible.has(extname(original)) && !existsSync(original)) rmSync(path);
    }
  }
}

const page = readFileSync(join(pageDir, 'index.html'), 'utf8');
mkdirSync(siteDir, { recursive: true });

const hasPreview = options.preview && existsSync(options.preview);
if (hasPreview) copyFileSync(options.preview, join(siteDir, 'preview.png'));
const previewTags = hasPreview
  ? '<meta property="og:image" content="preview.png">\n' +
    '<meta property="og:image:width" content="640">\n' +
    '<meta property="og:image:height" content="350">\n' +
    '<meta property="og:image:alt" content="The demonstration\'s screen: the font\'s 224 ' +
    'glyphs, samples at three pitches and a clock on a cyan disc">'
  : '';
copyFileSync(join(projectDir, 'LICENSE'), join(siteDir, 'LICENSE.txt'));
rmSync(join(siteDir, sourceArchive), { force: true });
if (options['source-archive'] && existsSync(options['source-archive'])) {
  copyFileSync(options['source-archive'], join(siteDir, sourceArchive));
}
writeFileSync(join(siteDir, 'index.html'), fill(page, {
  entry: inlineScript(await bundle('main.js')),
  fonts: fontList(),
  preview: previewTags,
  licence: ' (<a href="LICENSE.txt">LICENSE</a>)',
  source: sourceLine({ besideThePage: true }),
}));
copyFileSync(join(builtDir, 'narrowfont.wasm'), join(siteDir, 'narrowfont.wasm'));
writeFileSync(join(siteDir, 'pako_deflate.min.js'),
              await bundle('pako_deflate.js', { format: 'esm' }));

// The one file: no preload of a file it holds; pako and the module (gzip, in base64) in its
// script. GNU gzip packs the module some 350 bytes smaller than zlib at its best. It links no
// file of the site: it says where the font files come from instead.
const packed = execFileSync('gzip', ['-9nc', join(builtDir, 'narrowfont.wasm')],
                            { maxBuffer: 64 << 20 }).toString('base64');
const single = await bundle('main.js', {
  replacing: {
    'pako_loader.js': readFileSync(join(pageDir, 'pako_bundled.js'), 'utf8'),
    'packed_program.js': `export const packedProgram = '${packed}';`,
  },
});
writeFileSync(join(siteDir, 'narrowfont.html'), fill(page, {
  preload: '',
  entry: inlineScript(single),
  fonts: '<p>This page is the one file that holds the whole demonstration. The font files come ' +
         'with the page\'s site, where each can be downloaded, and <code>make fonts</code> ' +
         'builds all of them from the source.</p>',
  preview: '',
  licence: '',
  source: sourceLine({ besideThePage: false }),
}));

compressBeside(siteDir);
