// The page's script. It stands right after the demonstration's part of the page and runs there,
// before the rest of the page is read: the program's module is asked for at once (a failure is
// told when a run asks for it) and the first run begins. The sections below the demonstration
// are laid out once its first frame is on the screen, so that laying them out never keeps that
// frame waiting, in two steps, each a task of its own that a slow phone gets through quickly: the
// type tester with its first sample, then the downloads, the install lines and the foot.
import { runPage } from './page.js';
import { loadProgramModule } from './program_module.js';
import { createTryFont } from './try_font.js';

const root = document.documentElement;
root.classList.add('starting', 'later');
loadProgramModule().catch(() => {});

let tryFont = null;
let latestProgram = null;
let restLaidOut = false;

function handOverProgram() {
  if (tryFont && latestProgram && restLaidOut) tryFont.ready(latestProgram);
}

// After the frame in which the picture first shows has been painted, and again after the next.
const afterNextPaint = (then) => requestAnimationFrame(() => setTimeout(then, 0));
function layOutTheRest() {
  afterNextPaint(() => {
    root.classList.remove('starting');
    restLaidOut = true;
    handOverProgram();
    afterNextPaint(() => root.classList.remove('later'));
  });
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
