// The page's one rule for keys while the demonstration runs, for every section of the page:
// - Tab and Shift+Tab move the focus, as on any page, and never end it;
// - Ctrl+S, and PrintScreen where the browser hands it to the page, save the picture;
// - while the focus is on one of the page's controls (a button, a text box, a link), its keys
//   are that control's: Enter presses the button, letters go into the text box;
// - every other key belongs to the demonstration, which a key ends.
const controls = 'button, input, textarea, select, a[href], [contenteditable]';

// What a keydown is for: 'focus', 'save', 'control' (leave it to the control) or 'program'.
export function keyPurpose(event) {
  if (event.key === 'Tab') return 'focus';
  const s = event.code === 'KeyS' || event.key === 's' || event.key === 'S';
  // Cmd+S too, which is Save on macOS.
  if ((s && (event.ctrlKey || event.metaKey) && !event.altKey) || event.key === 'PrintScreen') {
    return 'save';
  }
  if (event.target instanceof Element && event.target.closest(controls)) return 'control';
  return 'program';
}

