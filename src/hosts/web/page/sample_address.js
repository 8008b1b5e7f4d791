// The type tester's sample in the page's address (its fragment), so that a copied link opens the
// same sample: "#text=…&pitch=5&ink=14&paper=1&monitor=1", the text as much of it as the sample
// shows (43 lines of 160 characters). Read back, any fragment, however long or odd, gives the
// parts of a sample it holds well formed; what it lacks or holds otherwise keeps the default.
export const sampleLines = 43;
export const sampleColumns = 160;
// The longest fragment a sample can need: each character up to 4 bytes of UTF-8, 3 characters
// each once escaped; more is never read.
const longestFragment = sampleLines * (sampleColumns + 1) * 12 + 100;

// The text as the sample shows it: the first 43 lines, the first 160 characters of each.
export function shownText(text) {
  return text.split(/\r\n|\r|\n/).slice(0, sampleLines)
    .map((line) => Array.from(line).slice(0, sampleColumns).join('')).join('\n');
}

function wholeNumber(value, lowest, highest) {
  if (value === null || !/^\d{1,2}$/.test(value)) return undefined;
  const number = Number(value);
  return number >= lowest && number <= highest ? number : undefined;
}

// The parts of a sample that `fragment` (location.hash, with or without its "#") holds:
// { text, pitch, ink, paper, monitor }, each only where it is there and well formed.
export function readSample(fragment) {
  const sample = {};
  if (typeof fragment !== 'string') return sample;
  const body = fragment.startsWith('#') ? fragment.slice(1) : fragment;
  const parts = new URLSearchParams(body.slice(0, longestFragment));
  const text = parts.get('text');
  if (text !== null) sample.text = shownText(text);
  const numbers = { pitch: wholeNumber(parts.get('pitch'), 4, 16),
                    ink: wholeNumber(parts.get('ink'), 0, 15),
                    paper: wholeNumber(parts.get('paper'), 0, 15) };
  for (const [name, value] of Object.entries(numbers)) if (value !== undefined) sample[name] = value;
  const monitor = parts.get('monitor');
  if (monitor === '0' || monitor === '1') sample.monitor = monitor === '1';
  return sample;
}

// The fragment for a sample, "#" included.
export function sampleFragment({ text, pitch, ink, paper, monitor }) {
  const parts = new URLSearchParams({ text: shownText(text), pitch, ink, paper,
                                      monitor: monitor ? 1 : 0 });
  return `#${parts}`;
}
