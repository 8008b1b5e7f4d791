// The page's script: the program's module is asked for at once (a failure is told when a run asks
// for it), then the type tester and the demonstration are set up and the first run begins.
import { runPage } from './page.js';
import { loadProgramModule } from './program_module.js';
import { createTryFont } from './try_font.js';

loadProgramModule().catch(() => {});
const tryFont = createTryFont();
runPage({ tryFont, onProgramReady: (program) => tryFont.ready(program) });
