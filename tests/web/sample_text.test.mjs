// The type tester's bound on what it hands the program (sample_text.js), in Node: what the
// sample can show, never more, and the lone surrogate one replacement.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { shownPart } from '../../src/hosts/web/page/sample_text.js';

const lines = (count, line = 'x') => Array(count).fill(line).join('\n');

const cases = [
  ['empty', '', '', false],
  ['one line', 'Hallo', 'Hallo', false],
  ['line breaks kept', 'a\r\nb\n\nc\n', 'a\r\nb\n\nc\n', false],
  ['43 lines', lines(43) + '\n', lines(43) + '\n', false],
  ['44 lines', lines(44), lines(43) + '\n', true],
  ['line of 160', 'a'.repeat(160) + '\nb', 'a'.repeat(160) + '\nb', false],
  ['line of 160 with CRLF', 'a'.repeat(160) + '\r\nb', 'a'.repeat(160) + '\r\nb', false],
  ['line of 161', 'a'.repeat(161), 'a'.repeat(160), true],
  ['characters, not UTF-16 units', '😀'.repeat(200), '😀'.repeat(160), true],
  ['lone high surrogate', 'a\uD800b', 'a\uFFFDb', false],
  ['lone low surrogate', 'a\uDC00b', 'a\uFFFDb', false],
  ['pair kept', 'a\uD83D\uDE00b', 'a😀b', false],
  ['high surrogate at the end', 'a\uD800', 'a\uFFFD', false],
];

for (const [name, text, kept, cut] of cases) {
  test(name, () => {
    assert.deepEqual(shownPart(text), { text: kept, cut });
  });
}

test('16 MB are cut to what the picture holds, at once', () => {
  const pasted = ('A'.repeat(1000) + '\n').repeat(16 * 1024);
  const started = performance.now();
  const part = shownPart(pasted);
  assert.ok(performance.now() - started < 1000);
  assert.equal(part.text, lines(43, 'A'.repeat(160)) + '\n');
  assert.equal(part.cut, true);
  const oneLine = shownPart('B'.repeat(16 << 20));
  assert.equal(oneLine.text.length, 160);
});

// A fault of the program's, in the words the page shows.
import { plainWords } from '../../src/hosts/web/page/fault_words.js';

const faults = [
  ['Aborted(OOM). Build with -s ASSERTIONS=1 for more info.', 'it ran out of memory'],
  [new Error('Aborted(Cannot enlarge memory arrays)'), 'it ran out of memory'],
  ['Aborted(unreachable). Build with -s ASSERTIONS=1 for more info.', 'unreachable'],
  [new Error('RuntimeError: table index is out of bounds'), 'RuntimeError: table index is out of bounds'],
  ['Aborted(). Build with -s ASSERTIONS=1 for more info.', 'an internal fault'],
  [undefined, 'an internal fault'],
];
for (const [reason, words] of faults) {
  test(`fault: ${String(reason?.message ?? reason)}`, () => {
    assert.equal(plainWords(reason), words);
    assert.doesNotMatch(plainWords(reason), /Build with|ASSERTIONS/);
  });
}
