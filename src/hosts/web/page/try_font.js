// "Try the font": the visitor's own text in the font, drawn by the program itself
// (narrowfont_draw_sample, the font sample that --render writes) on a canvas of its own, shown
// as the demonstration's screen is (screen_scale.js), saved as the indexed PNG the desktop
// writes. The program calls back for the text and with the picture: each run's instance is handed
// over through `ready` and holds the type tester as its `tryFont`. The sample goes into the
// page's address as it changes, and comes from it when the page opens or the address changes.
import { download, encode } from './ega_png.js';
import { plainWords } from './fault_words.js';
import { shownPart } from './sample_text.js';
import { readSample, sampleFragment } from './sample_address.js';
import { attach } from './screen_scale.js';

export function createTryFont() {
  const colourNames = [
    'black', 'blue', 'green', 'cyan', 'red', 'magenta', 'brown', 'light grey',
    'dark grey', 'light blue', 'light green', 'light cyan', 'light red', 'light magenta',
    'yellow', 'white',
  ];
  const textBox = document.getElementById('sample-text');
  const pitchChoice = document.getElementById('sample-pitch');
  const inkChoice = document.getElementById('sample-ink');
  const paperChoice = document.getElementById('sample-paper');
  const monitorChoice = document.getElementById('sample-monitor');
  const canvas = document.getElementById('sample');
  const sampleBox = canvas.parentElement;
  const statusLine = document.getElementById('sample-status');
  const saveButton = document.getElementById('sample-save');
  const state = document.documentElement.dataset;
  let program = null;  // the program's latest instance, once it can draw
  let shown = null;  // the picture on the canvas: { pixels, width, height, palette, rgba }
  let view = null;   // the scaled canvas, attached for the picture's size and shape
  let handedOn = { text: '', cut: false };  // what the program was last given of the text
  // CSS pixels an EGA pixel may grow to: a short text stays a sample, not a poster.
  const largestBlock = 4;

  for (const [choice, chosen] of [[inkChoice, 15], [paperChoice, 0]]) {
    colourNames.forEach((name, colour) => choice.add(new Option(`${colour} ${name}`, colour)));
    choice.value = chosen;
  }

  // Each EGA pixel a block of whole device pixels, the largest that lets the sample fit the
  // width it has; 48:35 taller than wide when shown as the monitor showed it, where the scaling
  // shares each block edge as it does on the demonstration's screen. The scaling fills the
  // canvas's box: it is given the blocks' width exactly and a device pixel more height than the
  // shape needs, so that the width decides.
  function fitCanvas() {
    if (!shown) return;
    const ratio = window.devicePixelRatio || 1;
    const room = sampleBox.parentElement.clientWidth * ratio;
    const block = Math.max(1, Math.min(Math.floor(room / shown.width),
                                       Math.floor(largestBlock * ratio)));
    sampleBox.style.width = `${shown.width * block / ratio}px`;
    sampleBox.style.height = `${(shown.height * block * tallness() + 1) / ratio}px`;
  }

  const tallness = () => (monitorChoice.checked ? 48 / 35 : 1);

  // The scaling for the picture's size and shape, attached anew when either changes.
  function attachView() {
    const shape = `${shown.width}x${shown.height}x${tallness()}`;
    if (view?.shape === shape) return;
    view?.detach();
    view = attach(canvas, shown.width, shown.height,
                  { aspect: shown.width / (shown.height * tallness()) });
    view.shape = shape;
    view.show(shown.rgba);
  }

  function tell(replaced, cut) {
    const parts = [];
    if (replaced > 0) {
      parts.push(replaced === 1 ? '1 character the font lacks is shown as "?".'
                                : `${replaced} characters the font lacks are shown as "?".`);
    }
    if (cut || handedOn.cut) {
      parts.push('Only the first 43 lines and 640 pixels of each line fit the screen.');
    }
    statusLine.textContent = parts.join(' ');
  }

  function draw() {
    if (!program) return;
    try {
      program._narrowfont_draw_sample(Number(pitchChoice.value), Number(inkChoice.value),
                                      Number(paperChoice.value));
    } catch (error) {
      statusLine.textContent = `The sample cannot be drawn: ${plainWords(error)}.`;
    }
  }

  // Into the address without a new history entry for every key typed. A page opened from the
  // disk may not be let change its address; the sample is drawn all the same.
  function remember() {
    const fragment = sampleFragment({
      text: shownPart(textBox.value).text, pitch: pitchChoice.value, ink: inkChoice.value,
      paper: paperChoice.value, monitor: monitorChoice.checked,
    });
    try {
      history.replaceState(history.state, '', fragment);
    } catch {
      // the address stays as it was
    }
  }

  function recall() {
    const sample = readSample(location.hash);
    if (sample.text !== undefined) textBox.value = sample.text;
    for (const [choice, value] of [[pitchChoice, sample.pitch], [inkChoice, sample.ink],
                                   [paperChoice, sample.paper]]) {
      if (value !== undefined) choice.value = String(value);
    }
    if (sample.monitor !== undefined) monitorChoice.checked = sample.monitor;
  }

  for (const control of [textBox, pitchChoice, inkChoice, paperChoice]) {
    control.addEventListener('input', () => {
      remember();
      draw();
    });
  }
  monitorChoice.addEventListener('change', () => {
    remember();
    if (!shown) return;
    fitCanvas();
    attachView();
  });
  // A link pasted into the address of the open page.
  window.addEventListener('hashchange', () => {
    recall();
    draw();
    if (shown) {
      fitCanvas();
      attachView();
    }
  });
  recall();
  window.addEventListener('resize', fitCanvas);

  saveButton.addEventListener('click', async () => {
    if (!shown) return;
    let png;
    try {
      png = await encode(shown.pixels, shown.width, shown.height, shown.palette,
                         monitorChoice.checked);
    } catch (error) {
      // The compressor is fetched at the first save; the server may be gone meanwhile.
      statusLine.textContent = `The sample could not be saved: ${error.message}. ` +
        'Press Save PNG again to try once more.';
      return;
    }
    download(png, 'narrowfont-sample.png');
  });

  const tester = {
    // Drawn once the program's module is there and the demonstration's first frame is on the
    // screen: the sample lies below it, and drawing it first kept that frame waiting.
    ready(instance) {
      instance.tryFont = tester;
      program = instance;
      requestAnimationFrame(() => setTimeout(draw, 0));
    },
    // Asked by the program at each drawing: never more than the picture can show.
    text() {
      handedOn = shownPart(textBox.value);
      return handedOn.text;
    },
    show(pixels, width, height, replaced, cut, paletteRgb) {
      tell(replaced, cut);
      state.sampleReplaced = replaced;
      saveButton.disabled = width === 0;
      if (width === 0) {
        shown = null;
        canvas.hidden = true;
        sampleBox.style.height = '0';
        if (statusLine.textContent === '') statusLine.textContent = 'Type some text above.';
        state.sample = 'empty';
        state.samples = Number(state.samples ?? 0) + 1;
        return;
      }
      const rgba = new Uint8ClampedArray(width * height * 4);
      pixels.forEach((attribute, i) => {
        rgba.set(paletteRgb.subarray(3 * attribute, 3 * attribute + 3), 4 * i);
        rgba[4 * i + 3] = 255;
      });
      shown = { pixels, width, height, palette: paletteRgb, rgba };
      canvas.hidden = false;
      fitCanvas();
      attachView();
      view.show(rgba);
      state.sample = `${width}x${height}`;
      state.samples = Number(state.samples ?? 0) + 1;
    },
  };
  return tester;
}
