// The page's script. It stands right after the demonstration's part of the page and runs there,
// before the rest of the page is read: the program's module is asked for at once (a failure is
// told when a run asks for it) and the first run begins. The type tester is set up once the rest
// of the page is there; the sections below the demonstration are laid out once its first frame
// is on the screen, so that laying them out never keeps that frame waiting.
import { runPage } from './page.js';
import { loadProgramModule } from './program_module.js';
import { createTryFont } from './try_font.js';

loadProgramModule().catch(() => {});

let tryFont = null;
let latestProgram = null;

// After the frame in which the picture first shows has been painted.
function layOutTheRest() {
  requestAnimationFrame(() => setTimeout(() => {
    document.documentElement.classList.remove('starting');
  }, 0));
}

runPage({
  onProgramReady(program) {
    latestProgram = program;
    tryFont?.ready(program);
  },
  onFirstShown: layOutTheRest,
});

function setUpTryFont() {
  tryFont = createTryFont();
  if (latestProgram) tryFont.ready(latestProgram);
}
if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', setUpTryFont, { once: true });
} else {
  setUpTryFont();
}
