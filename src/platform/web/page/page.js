'use strict';
// The page around the program: the canvas it draws on, the keys it reads, the animation frames
// it waits for, its error stream and its end. The program's web front end reaches this as
// `narrowfontPage`; narrowfont.js, loaded after this file, reads `Module`.
var narrowfontPage = (function () {
  const width = 640;
  const height = 350;
  const canvas = document.getElementById('screen');
  const view = narrowfontScale.attach(canvas, width, height);
  const black = new Uint8ClampedArray(new Uint32Array(width * height).fill(0xff000000).buffer);
  const output = document.getElementById('output');
  const statusLine = document.getElementById('status');
  const saveButton = document.getElementById('save');
  const state = document.documentElement.dataset;
  const keys = [];
  const errorLines = [];
  let takingKeys = false;
  let palette = null;  // the program's 16 colours, RGB
  let heap = null;     // the program's memory, where the shown frame's colour attributes lie
  let attributes = 0;
  let framesShown = 0;
  let saved = 0;
  let wake = null;  // ends the program's pause early: a key has come

  // A page opened from a file may not fetch its WebAssembly: say so rather than wait forever.
  if (location.protocol === 'file:') {
    statusLine.textContent = 'This page must come from a web server, e.g. ' +
      '"python3 -m http.server -d build/web 8000" and then http://127.0.0.1:8000/.';
  }

  // Only while the demonstration runs: a key then belongs to it, not to the browser (no
  // scrolling, no find-as-you-type). Before and after, the page is an ordinary page.
  window.addEventListener('keydown', (event) => {
    if (!takingKeys) return;
    // A key typed into one of the page's controls (the type tester's text box and choices, a
    // button, a link) is the control's, and Tab and Shift+Tab move between them: the page stays
    // usable with the keyboard alone while the demonstration runs.
    const control = event.target instanceof Element &&
      event.target.closest('input, textarea, select, button, a[href]');
    if (control || event.key === 'Tab') return;
    event.preventDefault();
    const characters = [...event.key];
    keys.push({
      code: event.code,
      key: event.key,
      character: characters.length === 1 ? characters[0].codePointAt(0) : 0,
      shift: event.shiftKey,
      ctrl: event.ctrlKey,
      alt: event.altKey,
      altGraph: event.getModifierState('AltGraph'),
      numLock: event.getModifierState('NumLock'),
    });
    wake?.();
  });

  function clearCanvas() {
    view.show(black);
  }

  saveButton.addEventListener('click', async () => {
    // The frame on the canvas now, before the program runs again and the clock moves on.
    const frame = heap.slice(attributes, attributes + width * height);
    const png = await narrowfontPng.encode(frame, width, height, palette);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
    link.download = 'narrowfont_' + String(++saved).padStart(4, '0') + '.png';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  return {
    enterGraphics(paletteRgb) {
      palette = paletteRgb;
      clearCanvas();
      takingKeys = true;
      saveButton.disabled = false;
      statusLine.textContent = 'Any key ends the demonstration.';
      state.state = 'running';
    },
    leaveGraphics() {
      takingKeys = false;
      keys.length = 0;
      saveButton.disabled = true;
      clearCanvas();
    },
    present(memory, rgba, frameAttributes) {
      heap = memory;
      attributes = frameAttributes;
      view.show(new Uint8ClampedArray(memory.buffer, rgba, width * height * 4));
      if (framesShown++ === 0) performance.mark('narrowfont-first-frame');
      state.frames = framesShown;
    },
    // The program's pause when no key is waiting: about one display frame (1/60 s), or until
    // a key comes. A timer, not requestAnimationFrame: that would have the browser composite a
    // frame at every refresh although the picture changes once a second (measured: more than
    // twice the CPU). A frame the program presents is painted at the browser's next refresh.
    pause() {
      return new Promise((resolve) => {
        const timer = setTimeout(() => { wake = null; resolve(); }, 1000 / 60);
        wake = () => { clearTimeout(timer); wake = null; resolve(); };
      });
    },
    takeKey() {
      return keys.shift();
    },
    errorOutput() {
      return errorLines.join('\n');
    },
    writeError(line) {
      errorLines.push(line);
      output.textContent = errorLines.join('\n');
      console.error(line);
    },
    showEnd(status) {
      statusLine.textContent =
        'The program ended with status ' + status + '. Reload the page to run it again.';
      state.status = status;
      state.state = 'ended';
    },
    stopped(reason) {
      takingKeys = false;
      saveButton.disabled = true;
      statusLine.textContent = 'The page stopped: ' + reason;
      state.state = 'stopped';
    },
  };
})();

var Module = {
  print: (line) => console.log(line),
  printErr: (line) => narrowfontPage.writeError(line),
  onAbort: (reason) => narrowfontPage.stopped(String(reason)),
};
