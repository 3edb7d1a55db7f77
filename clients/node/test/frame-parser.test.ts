import assert from 'node:assert/strict';
import { test } from 'node:test';
import { ReplyFrameParser } from '../src/frame-parser.js';

function frame(payload: Buffer): Buffer {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(payload.length);
  return Buffer.concat([length, payload]);
}

const error = frame(Buffer.alloc(0));
const ok = frame(Buffer.from([1]));
const png = frame(Buffer.from(Array.from({ length: 300 }, (_, i) => i & 0xff)));
const stream = Buffer.concat([ok, png, error, ok]);

function parseInChunks(bytes: Buffer, chunkSize: number): Buffer[] {
  const parser = new ReplyFrameParser();
  const payloads: Buffer[] = [];
  for (let at = 0; at < bytes.length; at += chunkSize) {
    parser.push(bytes.subarray(at, at + chunkSize), (payload) =>
      payloads.push(Buffer.from(payload)),
    );
  }
  assert.equal(parser.pendingBytes, 0);
  return payloads;
}

test('frames come out whole whatever the chunking', () => {
  for (const chunkSize of [1, 2, 3, 4, 5, 7, 300, 304, stream.length]) {
    const payloads = parseInChunks(stream, chunkSize);
    assert.deepEqual(
      payloads.map((payload) => payload.length),
      [1, 300, 0, 1],
      `chunks of ${chunkSize}`,
    );
    assert.deepEqual(payloads[1], png.subarray(4));
  }
});

test('a 300-byte reply starts 00 00 01 2C and a partial frame waits for the rest', () => {
  assert.deepEqual([...png.subarray(0, 4)], [0x00, 0x00, 0x01, 0x2c]);
  const parser = new ReplyFrameParser();
  const payloads: Buffer[] = [];
  parser.push(png.subarray(0, 200), (payload) => payloads.push(payload));
  assert.equal(payloads.length, 0);
  assert.equal(parser.pendingBytes, 196);
  parser.push(png.subarray(200), (payload) => payloads.push(payload));
  assert.equal(payloads.length, 1);
});

test('a length no reply can have is a protocol error, after the frames before it', () => {
  const parser = new ReplyFrameParser(1000);
  const payloads: Buffer[] = [];
  const garbage = Buffer.concat([ok, Buffer.from('this is no reply frame\n')]);
  assert.throws(
    () => parser.push(garbage, (payload) => payloads.push(payload)),
    (thrown: any) =>
      thrown.code === 'ERR_PROTOCOL' && /reply length 1952999795/.test(thrown.message),
  );
  assert.equal(payloads.length, 1);
});

test('the default limit admits the largest possible image reply', () => {
  const parser = new ReplyFrameParser();
  const header = Buffer.alloc(4);
  header.writeUInt32BE(16384 * 16384 * 4);
  assert.doesNotThrow(() => parser.push(header, () => {}));
  header.writeUInt32BE(0xffffffff);
  assert.throws(() => new ReplyFrameParser().push(header, () => {}), { code: 'ERR_PROTOCOL' });
});
