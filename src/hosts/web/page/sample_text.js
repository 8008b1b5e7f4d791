// What of the type tester's text the sample can show, and so all that is handed to the program:
// the first 43 lines, each up to 160 characters (the most a 640-pixel line holds), however much
// was pasted or set from a script. The program's memory is small and fixed; a text it cannot
// show must never cost it. A lone UTF-16 surrogate, which no character encodes, becomes one
// U+FFFD, shown as "?" like any character the font lacks, and the character after it stays.
export const mostLines = 43;
export const longestLine = 160;

const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

// The first `count` characters of `line` (code points, not UTF-16 units), and whether it had more.
function firstCharacters(line, count) {
  let units = 0;
  for (let taken = 0; taken < count && units < line.length; ++taken) {
    const unit = line.charCodeAt(units);
    const pair = unit >= 0xd800 && unit <= 0xdbff && units + 1 < line.length &&
                 line.charCodeAt(units + 1) >= 0xdc00 && line.charCodeAt(units + 1) <= 0xdfff;
    units += pair ? 2 : 1;
  }
  // The CR of a CRLF is no character: a line of 160 and its CR is not cut.
  const rest = line.slice(units);
  return { text: line.slice(0, units), more: rest !== '' && rest !== '\r' };
}

// { text, cut }: the part to hand on, and whether anything of `text` was left out.
export function shownPart(text) {
  const lines = [];
  let cut = false;
  let at = 0;
  while (at < text.length && lines.length < mostLines) {
    const end = text.indexOf('\n', at);
    const line = text.slice(at, end === -1 ? text.length : end);
    const first = firstCharacters(line, longestLine);
    lines.push(first.text + (first.more ? '' : line.slice(first.text.length)));
    cut ||= first.more;
    at = end === -1 ? text.length : end + 1;
  }
  // Whatever follows the 43rd line, but for its own line break.
  cut ||= at < text.length;
  const kept = lines.join('\n') + (at <= text.length && text[at - 1] === '\n' ? '\n' : '');
  return { text: kept.replace(loneSurrogate, '\uFFFD'), cut };
}
