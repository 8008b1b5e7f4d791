// The page's script. It stands right after the demonstration's part of the page and runs there,
// before the rest of the page is read: the program's module is asked for at once (a failure is
// told when a run asks for it) and the first run begins. The sections below the demonstration
// are laid out once its first frame is on the screen, so that laying them out never keeps that
// frame waiting; the type tester, set up once the rest of the page is there, draws its first
// sample after that.
import { runPage } from './page.js';
import { loadProgramModule } from './program_module.js';
import { createTryFont } from './try_font.js';

document.documentElement.classList.add('starting');
loadProgramModule().catch(() => {});

let tryFont = null;
let latestProgram = null;
let restLaidOut = false;

function handOverProgram() {
  if (tryFont && latestProgram && restLaidOut) tryFont.ready(latestProgram);
}

// After the frame in which the picture first shows has been painted.
function layOutTheRest() {
  requestAnimationFrame(() => setTimeout(() => {
    document.documentElement.classList.remove('starting');
    restLaidOut = true;
    handOverProgram();
  }, 0));
}

runPage({
  onProgramReady(program) {
    latestProgram = program;
    handOverProgram();
  },
  onFirstShown: layOutTheRest,
});

function setUpTryFont() {
  tryFont = createTryFont();
  handOverProgram();
}
if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', setUpTryFont, { once: true });
} else {
  setUpTryFont();
}
