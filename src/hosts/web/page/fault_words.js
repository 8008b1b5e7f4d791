// The words a visitor reads for a fault of the program's: the runtime's own ("Aborted(OOM).
// Build with -s ASSERTIONS=1 for more info.") speak to the one who built it.
export function plainWords(reason) {
  const text = String(reason?.message ?? reason ?? '');
  if (/\bOOM\b|out of memory|Cannot enlarge memory/i.test(text)) return 'it ran out of memory';
  const aborted = /Aborted\((.*)\)/s.exec(text);
  const inner = (aborted ? aborted[1] : text).replace(/\s*Build with -s[\s\S]*$/, '').trim();
  return inner === '' ? 'an internal fault' : inner;
}
