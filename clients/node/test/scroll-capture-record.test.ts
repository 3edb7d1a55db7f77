import assert from 'node:assert/strict';
import { test } from 'node:test';
import { decodeScrollCapture } from '../src/scroll-capture-record.js';
import { ZentuError } from '../src/errors.js';

const isCode = (code: string) => (error: unknown) =>
  error instanceof ZentuError && error.code === code;

const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// A chunk with a zero CRC: the reader looks at types and data only.
const chunk = (type: string, data: Buffer) => {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  return Buffer.concat([length, Buffer.from(type, 'latin1'), data, Buffer.alloc(4)]);
};
const text = (keyword: string, value: string) =>
  chunk(
    'tEXt',
    Buffer.concat([Buffer.from(keyword, 'latin1'), Buffer.from([0]), Buffer.from(value)]),
  );
const png = (...chunks: Buffer[]) =>
  Buffer.concat([
    signature,
    chunk('IHDR', Buffer.alloc(13)),
    ...chunks,
    chunk('IEND', Buffer.alloc(0)),
  ]);

test('capture records', () => {
  const whole = png(
    chunk('IDAT', Buffer.from('pixels')),
    text('Comment', 'another text chunk first'),
    text('zentu-scroll-capture', '{"stoppedBecause":"endOfContent","steps":11,"rows":6000}'),
  );
  assert.deepEqual(decodeScrollCapture(whole), {
    png: whole,
    rows: 6000,
    steps: 11,
    stoppedBecause: 'endOfContent',
    direction: 'down',
  });
  const wide = png(
    text(
      'zentu-scroll-capture',
      '{"stoppedBecause":"stoppedByHost","steps":5,"rows":1405,"direction":"right"}',
    ),
  );
  assert.equal(decodeScrollCapture(wide).direction, 'right');
  assert.equal(decodeScrollCapture(wide).rows, 1405);
  const partial = png(
    text('zentu-scroll-capture', '{"stoppedBecause":"seamUnverified","steps":3,"rows":900}'),
  );
  assert.equal(decodeScrollCapture(partial).stoppedBecause, 'seamUnverified');
  for (const end of ['windowCovered', 'appTooSlow'] as const) {
    const early = png(
      text('zentu-scroll-capture', `{"stoppedBecause":"${end}","steps":0,"rows":600}`),
    );
    assert.equal(decodeScrollCapture(early).stoppedBecause, end);
  }
});

test('replies without a record that can be read are protocol errors', () => {
  const cases: Array<[string, Buffer]> = [
    ['not a PNG', Buffer.from('tall 1 0 0 100 100')],
    ['no record', png(chunk('IDAT', Buffer.from('pixels')))],
    ['record after IEND', Buffer.concat([png(), text('zentu-scroll-capture', '{}')])],
    ['not JSON', png(text('zentu-scroll-capture', 'stopped'))],
    [
      'unknown direction',
      png(
        text(
          'zentu-scroll-capture',
          '{"stoppedBecause":"endOfContent","steps":1,"rows":2,"direction":"left"}',
        ),
      ),
    ],
    [
      'unknown reason',
      png(text('zentu-scroll-capture', '{"stoppedBecause":"bored","steps":1,"rows":2}')),
    ],
    ['steps missing', png(text('zentu-scroll-capture', '{"stoppedBecause":"stepLimit","rows":2}'))],
    ['truncated chunk', png(text('zentu-scroll-capture', '{}')).subarray(0, 40)],
  ];
  for (const [name, reply] of cases) {
    assert.throws(() => decodeScrollCapture(reply), isCode('ERR_PROTOCOL'), name);
  }
});
