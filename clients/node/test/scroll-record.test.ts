import assert from 'node:assert/strict';
import { test } from 'node:test';
import { decodeScrollFrame } from '../src/scroll-record.js';

const image = Buffer.from('PNG bytes');
const payload = (record: number[]) => Buffer.concat([Buffer.from(record), image]);

test('scroll records', () => {
  const cases: Array<[number[], object]> = [
    // 42 pixels moved, no header, a 12-pixel scrollbar.
    [
      [0x00, 0x2a, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x05],
      {
        offset: 42,
        headerHeight: 0,
        scrollbarWidth: 12,
        flags: 5,
        headerDetected: false,
        scrollbarDetected: true,
      },
    ],
    // A failed measurement under a 60-row header.
    [
      [0xff, 0xff, 0x00, 0x3c, 0x00, 0x00, 0x00, 0x02],
      {
        offset: null,
        headerHeight: 60,
        scrollbarWidth: 0,
        flags: 2,
        headerDetected: true,
        scrollbarDetected: false,
      },
    ],
    // No reference frame yet.
    [
      [0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00],
      {
        offset: null,
        headerHeight: 0,
        scrollbarWidth: 0,
        flags: 0,
        headerDetected: false,
        scrollbarDetected: false,
      },
    ],
    // Zero movement is a measurement, not a failure.
    [
      [0x00, 0x00, 0x00, 0x28, 0x00, 0x06, 0x00, 0x07],
      {
        offset: 0,
        headerHeight: 40,
        scrollbarWidth: 6,
        flags: 7,
        headerDetected: true,
        scrollbarDetected: true,
      },
    ],
    // The largest offset the field holds.
    [[0x7f, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01], { offset: 32767, flags: 1 }],
    // An offset without its valid flag is no measurement.
    [[0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00], { offset: null }],
  ];
  for (const [record, expected] of cases) {
    const decoded = decodeScrollFrame(payload(record));
    assert.deepEqual(
      { ...decoded, image: undefined },
      { ...decoded, ...expected, image: undefined },
    );
    assert.deepEqual(decoded.image, image);
  }
});

test('a reply too short for a record and an image is a protocol error', () => {
  for (const length of [0, 1, 7, 8]) {
    assert.throws(() => decodeScrollFrame(Buffer.alloc(length)), { code: 'ERR_PROTOCOL' });
  }
});
