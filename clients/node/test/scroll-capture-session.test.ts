import assert from 'node:assert/strict';
import { test } from 'node:test';
import { ZentuError } from '../src/errors.js';
import {
  decodeScrollCapturePreview,
  decodeScrollCaptureStatus,
  ScrollCaptureSession,
  type ScrollCaptureStatus,
} from '../src/scroll-capture-session.js';
import type { ScrollCaptureResult } from '../src/scroll-capture-record.js';

const isCode = (code: string) => (error: unknown) =>
  error instanceof ZentuError && error.code === code;

const running = {
  state: 'running',
  started: true,
  steps: 3,
  rows: 1840,
  maxRows: 245760,
  verified: true,
  lastShift: 612,
  encodedBytes: 210431,
} as const;

test('status replies as the helper writes them', () => {
  const cases: Array<[string, ScrollCaptureStatus]> = [
    [JSON.stringify(running), running],
    [
      '{"state":"ended","started":true,"steps":12,"rows":6000,"maxRows":245760,"verified":true,"lastShift":0,"encodedBytes":1,"stoppedBecause":"stoppedByHost"}',
      {
        ...running,
        state: 'ended',
        steps: 12,
        rows: 6000,
        lastShift: 0,
        encodedBytes: 1,
        stoppedBecause: 'stoppedByHost',
      },
    ],
    [
      '{"state":"failed","steps":0,"rows":0,"maxRows":0,"verified":false,"lastShift":0,"encodedBytes":0,"error":"no display found for id 9"}',
      {
        state: 'failed',
        started: false,
        steps: 0,
        rows: 0,
        maxRows: 0,
        verified: false,
        lastShift: 0,
        encodedBytes: 0,
        error: 'no display found for id 9',
      },
    ],
    [
      '{"state":"none"}',
      {
        state: 'none',
        started: false,
        steps: 0,
        rows: 0,
        maxRows: 0,
        verified: false,
        lastShift: 0,
        encodedBytes: 0,
      },
    ],
  ];
  for (const [text, status] of cases)
    assert.deepEqual(decodeScrollCaptureStatus(text), status, text);
  for (const text of [
    '',
    'not json',
    '{"steps":3}',
    '{"state":"paused"}',
    '{"state":"ended","stoppedBecause":"tired"}',
  ]) {
    assert.throws(() => decodeScrollCaptureStatus(text), isCode('ERR_PROTOCOL'), text);
  }
  assert.throws(() => decodeScrollCapturePreview(Buffer.from('no png')), isCode('ERR_PROTOCOL'));
});

// A session over a scripted helper: each command line answered from a queue of statuses.
function scriptedSession(statuses: ScrollCaptureStatus[]) {
  const sent: string[] = [];
  const result = (how: string): ScrollCaptureResult => ({
    png: Buffer.from(how),
    rows: 0,
    steps: 0,
    stoppedBecause: how === 'scrollcapturestop' ? 'stoppedByHost' : 'endOfContent',
    direction: 'down',
  });
  const session = new ScrollCaptureSession(
    async (line) => {
      sent.push(line);
      if (line === 'scrollcapturestatus') {
        return Buffer.from(JSON.stringify(statuses.length > 1 ? statuses.shift() : statuses[0]));
      }
      return Buffer.from(line);
    },
    (png) => result(png.toString()),
  );
  return { session, sent };
}

test('follow tells each new status once and waits for an end by itself', async () => {
  const ended: ScrollCaptureStatus = {
    ...running,
    state: 'ended',
    steps: 5,
    stoppedBecause: 'endOfContent',
  };
  const { session, sent } = scriptedSession([running, running, { ...running, steps: 4 }, ended]);
  const told: number[] = [];
  const done = await session.follow({ pollIntervalMs: 1, onProgress: (s) => told.push(s.steps) });
  assert.equal(done.stoppedBecause, 'endOfContent');
  assert.deepEqual(told, [3, 4, 5]);
  assert.equal(sent.at(-1), 'scrollcapturewait');
});

test('follow stops the capture when the signal aborts', async () => {
  const { session, sent } = scriptedSession([running]);
  const abort = new AbortController();
  const told: ScrollCaptureStatus[] = [];
  const following = session.follow({
    pollIntervalMs: 60_000,
    signal: abort.signal,
    onProgress: (status) => {
      told.push(status);
      abort.abort();
    },
  });
  const done = await following;
  assert.equal(done.stoppedBecause, 'stoppedByHost');
  assert.equal(told.length, 1);
  assert.deepEqual(sent, ['scrollcapturestatus', 'scrollcapturestop']);
});
