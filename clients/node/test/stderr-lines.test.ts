import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pickErrorReason, StderrLines, streamNoticeOf } from '../src/stderr-lines.js';

test('lines are whole across chunks, with CR LF and characters split between chunks', () => {
  const seen: string[] = [];
  const lines = new StderrLines((line) => seen.push(line), 3);
  const bytes = Buffer.from(
    'zentu-capture: stream started (640×400)\r\nsecond\nthird\nfourth\nlast',
  );
  for (let at = 0; at < bytes.length; at += 1) lines.push(bytes.subarray(at, at + 1));
  assert.deepEqual(seen, ['zentu-capture: stream started (640×400)', 'second', 'third', 'fourth']);
  lines.end();
  assert.equal(lines.count, 5);
  assert.deepEqual(lines.tail(2), ['fourth', 'last']);
  // Only the last three are kept.
  assert.deepEqual(lines.since(1), ['third', 'fourth', 'last']);
  assert.deepEqual(lines.since(4), ['last']);
  assert.deepEqual(lines.since(5), []);
});

test("an error's reason is the command's last line that is not a stream's own notice", () => {
  const cases: Array<[string[], string | undefined]> = [
    [
      ['zentu-capture: scrollframesetprev: no frame available'],
      'scrollframesetprev: no frame available',
    ],
    [
      [
        'zentu-capture: stopping orphaned stream before capture',
        'zentu-capture: no display found for id 5',
      ],
      'no display found for id 5',
    ],
    [
      [
        'zentu-capture: streamframe: timeout (stream=true)',
        'zentu-capture: stream error: lost connection to the X server',
      ],
      'streamframe: timeout (stream=true)',
    ],
    [['zentu-capture: stream started (1280×800)'], 'stream started (1280×800)'],
    [[], undefined],
  ];
  for (const [lines, reason] of cases) assert.equal(pickErrorReason(lines), reason);
});

test("a stream's own lines are told apart by what they say, every other line is none", () => {
  const cases: Array<[string, ReturnType<typeof streamNoticeOf>]> = [
    ['excluding 2 zentu app(s) from stream', 'excluding'],
    ['stream started (640×400)', 'started'],
    ['streamstart failed: the desktop did not grant screen capture', 'start-failed'],
    ['streamstart: display not found', 'start-failed'],
    ['stream error: lost connection to the X server', 'error'],
    ['streamstart: display not found for id 3', undefined],
    ['the stream started', undefined],
    ['streamframe: timeout (stream=true)', undefined],
  ];
  for (const [text, notice] of cases) assert.equal(streamNoticeOf(text), notice, text);
});
