// The page around the program: the canvas it draws on, the keys and taps it reads, the waits it
// makes, its error stream, its end, and running it again. Each run is a fresh instance of the
// program's module (narrowfont.js), so a second run starts as the first did; the instance reaches
// this page as its `page`. `onProgramReady` is given each instance once it can be called, before
// its main sequence begins; `onFirstShown` is called once, when the first frame is on the canvas
// or the demonstration could not show one.
import createProgram from './narrowfont.js';
import { download, encode } from './ega_png.js';
import { keyPurpose } from './page_keys.js';
import { plainWords } from './fault_words.js';
import { forgetProgramModule, loadProgramModule } from './program_module.js';
import { attach } from './screen_scale.js';

export function runPage({ onProgramReady, onFirstShown }) {
  const width = 640;
  const height = 350;
  const canvas = document.getElementById('screen');
  const screenBox = document.getElementById('screen-box');
  const output = document.getElementById('output');
  const statusLine = document.getElementById('status');
  const detail = document.getElementById('detail');
  const saveButton = document.getElementById('save');
  const againButton = document.getElementById('again');
  const fullscreenButton = document.getElementById('fullscreen');
  const state = document.documentElement.dataset;
  // The EGA monitor's 4:3, in steps that keep the font's 4-pixel cells alike; a whole frame in
  // bands short enough that the page keeps answering on a slow phone. Attached in a task after
  // the one that starts the program (measuring the box lays out the page read so far), or when
  // the program first shows something, whichever comes first.
  let scaled = null;
  const view = () => {
    scaled ??= attach(canvas, width, height, { aspect: 4 / 3, cellWidth: 4, bandPixels: 60000 });
    return scaled;
  };
  const black = new Uint8ClampedArray(new Uint32Array(width * height).fill(0xff000000).buffer);
  const keys = [];
  let errorLines = [];
  let takingKeys = false;
  let palette = null;  // the program's 16 colours, RGB
  let heap = null;     // the program's memory, where the shown frame's colour attributes lie
  let attributes = 0;
  let framesPresented = 0;
  let framesShown = 0;  // of those, painted on the canvas
  let saved = 0;
  let wake = null;  // ends the program's wait early: a key has come
  let printScreenDown = false;
  let firstShown = false;

  function shown() {
    if (firstShown) return;
    firstShown = true;
    onFirstShown();
  }

  function queueKey(press) {
    keys.push(press);
    wake?.();
  }

  // Only while the demonstration runs, and by the page's rule (page_keys.js): a key for the
  // demonstration then belongs to it, not to the browser (no scrolling, no find-as-you-type).
  // Before and after, the page is an ordinary page.
  window.addEventListener('keydown', (event) => {
    if (!takingKeys) return;
    const purpose = keyPurpose(event);
    if (purpose === 'save') {
      event.preventDefault();
      if (event.key === 'PrintScreen') printScreenDown = true;
      if (!event.repeat) save();
    }
    if (purpose !== 'program') return;
    event.preventDefault();
    const characters = [...event.key];
    queueKey({
      code: event.code,
      key: event.key,
      character: characters.length === 1 ? characters[0].codePointAt(0) : 0,
      shift: event.shiftKey,
      ctrl: event.ctrlKey,
      alt: event.altKey,
      altGraph: event.getModifierState('AltGraph'),
      numLock: event.getModifierState('NumLock'),
    });
  });
  // Some systems hand the page PrintScreen's release only.
  window.addEventListener('keyup', (event) => {
    if (event.key !== 'PrintScreen' || !takingKeys) return;
    if (!printScreenDown) save();
    printScreenDown = false;
  });

  // A tap or a click on the screen is a key, the Enter key, for a visitor without a keyboard.
  canvas.addEventListener('click', () => {
    if (takingKeys) queueKey({ code: 'Enter', key: 'Enter', character: 0 });
  });

  // After a button pressed with the mouse or a finger, keys go to the demonstration again; one
  // pressed from the keyboard keeps the focus, where its user put it.
  function backToScreen(event) {
    if (event.detail > 0 && takingKeys) canvas.focus({ preventScroll: true });
  }

  function say(status, more = '') {
    statusLine.textContent = status;
    detail.textContent = more;
  }

  async function save() {
    if (!heap) return;
    // The frame on the canvas now, before the program runs again and the clock moves on.
    const frame = heap.slice(attributes, attributes + width * height);
    let png;
    try {
      png = await encode(frame, width, height, palette);
    } catch (error) {
      detail.textContent = `The picture could not be saved: ${error.message}. ` +
        'Press Save PNG again to try once more.';
      return;
    }
    const name = 'narrowfont_' + String(++saved).padStart(4, '0') + '.png';
    download(png, name);
    detail.textContent = `Saved as ${name}.`;
  }
  saveButton.addEventListener('click', (event) => {
    save();
    backToScreen(event);
  });

  if (document.fullscreenEnabled) {
    fullscreenButton.hidden = false;
    fullscreenButton.addEventListener('click', async () => {
      try {
        await screenBox.requestFullscreen({ navigationUI: 'hide' });
      } catch {
        detail.textContent = 'This browser did not show the picture on the full screen.';
        return;
      }
      canvas.focus({ preventScroll: true });
      // A phone turns the picture on its side where it lets a page choose.
      screen.orientation?.lock?.('landscape').catch(() => {});
    });
  }

  // Run again fetches the module anew: the server may be back.
  function cannotStart(error) {
    say('The demonstration could not start.', error.message);
    againButton.hidden = false;
    state.state = 'stopped';
    shown();
  }

  // How long the program's module may take to come before the visitor is told and offered Run
  // again; a test may shorten it.
  const moduleWait = () => globalThis.narrowfontModuleWaitMs ?? 30000;
  let run = 0;  // the run the page shows: a late module for a run given up starts nothing
  let moduleTimer = null;

  function moduleLate() {
    ++run;  // given up: the fetch called off below fails for no run
    forgetProgramModule();
    say('The demonstration has not arrived.',
        `Its program did not come within ${Math.round(moduleWait() / 1000)} seconds: the ` +
        'connection may be slow or gone. Press Run again to ask for it once more.');
    againButton.hidden = false;
    state.state = 'stopped';
    shown();
  }

  function settingsFor(thisRun) {
    const current = () => thisRun === run;
    return {
      print: (line) => console.log(line),
      printErr: (line) => page.writeError(line),
      onAbort: (reason) => page.stopped(plainWords(reason)),
      instantiateWasm(imports, receive) {
        loadProgramModule()
          .then((module) => {
            if (!current()) return null;
            clearTimeout(moduleTimer);
            return WebAssembly.instantiate(module, imports);
          })
          .then((instance) => { if (instance) receive(instance); },
                (error) => { if (current()) { clearTimeout(moduleTimer); cannotStart(error); } });
        return {};
      },
    };
  }

  function start() {
    const thisRun = ++run;
    clearTimeout(moduleTimer);
    moduleTimer = setTimeout(() => { if (thisRun === run) moduleLate(); }, moduleWait());
    errorLines = [];
    output.textContent = '';
    againButton.hidden = true;
    say('Starting…');
    state.state = 'starting';
    const program = {
      ...settingsFor(thisRun),
      page,
      onRuntimeInitialized: () => onProgramReady(program),
    };
    createProgram(program).catch(() => {});  // an abort is reported by onAbort
  }
  // The button hides itself: the keys go to the screen of the new run, and Tab starts from there.
  againButton.addEventListener('click', () => {
    start();
    canvas.focus({ preventScroll: true });
  });

  function ended() {
    takingKeys = false;
    keys.length = 0;
    saveButton.disabled = true;
    againButton.hidden = false;
    againButton.focus({ preventScroll: true });
  }

  const page = {
    enterGraphics(paletteRgb) {
      palette = paletteRgb;
      // A canvas that has shown nothing yet is black already.
      if (framesPresented > 0) view().show(black);
      takingKeys = true;
      saveButton.disabled = false;
      say('Tap the screen or press any key to end the demonstration.');
      state.state = 'running';
    },
    leaveGraphics() {
      takingKeys = false;
      keys.length = 0;
      saveButton.disabled = true;
      view().show(black);
    },
    // `changed`: the pixels that differ from the frame presented before, [x0, x1, y0, y1].
    present(memory, rgba, frameAttributes, changed) {
      heap = memory;
      attributes = frameAttributes;
      const frame = ++framesPresented;
      view().show(new Uint8ClampedArray(memory.buffer, rgba, width * height * 4), changed, () => {
        // On the canvas now: what the tests and the benchmark wait for.
        if (framesShown++ === 0) {
          performance.mark('narrowfont-first-frame');
          shown();
        }
        state.frames = frame;
      });
    },
    // The program's wait when no key is waiting: `milliseconds`, until the clock's next second,
    // or until a key comes. A frame the program presents is painted at the browser's next
    // refresh meanwhile.
    pause(milliseconds) {
      return new Promise((resolve) => {
        const timer = setTimeout(() => {
          wake = null;
          resolve();
        }, milliseconds);
        wake = () => {
          clearTimeout(timer);
          wake = null;
          resolve();
        };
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
      ended();
      say('The demonstration has ended.', `(exit status ${status})`);
      state.status = status;
      // Once the text screen it ends on is on the canvas.
      view().whenPainted(() => { state.state = 'ended'; });
    },
    stopped(reason) {
      ended();
      say('The demonstration stopped on an internal fault. Run it again, or reload the page.',
          `(${reason})`);
      state.state = 'stopped';
      shown();
    },
  };

  start();
  setTimeout(view, 0);
}
