import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { CommandChannel, type ChannelIo } from '../src/command-channel.js';
import { ZentuError } from '../src/errors.js';

// A helper that records what it is sent; the test answers by hand.
interface FakeIo extends ChannelIo {
  written: string[];
  overdue: string[];
  alive: boolean;
}

function fakeIo(reasons: string[] = []): FakeIo {
  const io: FakeIo = {
    written: [],
    overdue: [],
    alive: true,
    canWrite: () => io.alive,
    write: (line) => void io.written.push(line),
    stderrMark: () => io.written.length,
    errorReason: async () => reasons.shift() ?? 'no reason',
    replyOverdue: (line) => void io.overdue.push(line),
  };
  return io;
}

const options = { timeoutMs: 1000, hardTimeoutMs: 5000 };
const text = (payload: Buffer) => payload.toString();

test('one command on the wire at a time, replies taken in order', async () => {
  const io = fakeIo();
  const channel = new CommandChannel(io);
  const first = channel.submit('a', options);
  const second = channel.submit('b', options);
  assert.deepEqual(io.written, ['a']);
  channel.receive(Buffer.from('reply a'));
  assert.deepEqual(io.written, ['a', 'b']);
  channel.receive(Buffer.from('reply b'));
  assert.equal(text((await first).payload), 'reply a');
  assert.equal(text((await second).payload), 'reply b');
  assert.equal(channel.outstanding, 0);
});

test('a written command that times out keeps its place: its late reply is swallowed', async () => {
  const io = fakeIo();
  const channel = new CommandChannel(io);
  const slow = channel.submit('slow', { ...options, timeoutMs: 20 });
  const next = channel.submit('next', options);
  await assert.rejects(slow, (error: ZentuError) => error.code === 'ERR_TIMEOUT');
  assert.deepEqual(io.written, ['slow'], 'the next line waits for the late reply');
  channel.receive(Buffer.from('late'));
  assert.deepEqual(io.written, ['slow', 'next']);
  channel.receive(Buffer.from('for next'));
  assert.equal(text((await next).payload), 'for next');
});

test('an aborted command rejects with the reason; unwritten, it is never sent', async () => {
  const io = fakeIo();
  const channel = new CommandChannel(io);
  const written = new AbortController();
  const waiting = new AbortController();
  const first = channel.submit('first', { ...options, signal: written.signal });
  const second = channel.submit('second', { ...options, signal: waiting.signal });
  const third = channel.submit('third', options);
  waiting.abort(new Error('not needed'));
  written.abort(new Error('user left'));
  await assert.rejects(first, /user left/);
  await assert.rejects(second, /not needed/);
  channel.receive(Buffer.from('late first'));
  assert.deepEqual(io.written, ['first', 'third']);
  channel.receive(Buffer.from('for third'));
  assert.equal(text((await third).payload), 'for third');
  const alreadyAborted = AbortSignal.abort(new Error('too late'));
  await assert.rejects(channel.submit('never', { ...options, signal: alreadyAborted }), /too late/);
  assert.deepEqual(io.written, ['first', 'third']);
});

test('an error reply rejects with the reason; the next line waits until it is read', async () => {
  const io = fakeIo(['scrollframesetprev: no frame available']);
  const channel = new CommandChannel(io);
  const failing = channel.submit('scrollframesetprev', options);
  const next = channel.submit('streamstop', options);
  channel.receive(Buffer.alloc(0));
  assert.deepEqual(io.written, ['scrollframesetprev']);
  await assert.rejects(failing, (error: ZentuError) => {
    assert.equal(error.code, 'ERR_HELPER_REPLY');
    assert.equal(error.reason, 'scrollframesetprev: no frame available');
    return true;
  });
  assert.deepEqual(io.written, ['scrollframesetprev', 'streamstop']);
  channel.receive(Buffer.from([1]));
  await next;
});

test('past the hard deadline the helper is given up on; waiting commands go to the next one', async () => {
  const io = fakeIo();
  const channel = new CommandChannel(io);
  const stuck = channel.submit('stuck', { timeoutMs: 10, hardTimeoutMs: 40 });
  const after = channel.submit('after', options);
  await assert.rejects(stuck, { code: 'ERR_TIMEOUT' });
  await sleep(60);
  assert.deepEqual(io.overdue, ['stuck']);
  io.alive = false;
  channel.helperGone(new ZentuError('ERR_HELPER_EXITED', 'killed'), true);
  assert.deepEqual(io.written, ['stuck']);
  io.alive = true;
  channel.pump();
  assert.deepEqual(io.written, ['stuck', 'after']);
  channel.receive(Buffer.from('fresh'));
  assert.equal(text((await after).payload), 'fresh');
});

test('a helper gone for good fails the written and the waiting commands', async () => {
  const io = fakeIo();
  const channel = new CommandChannel(io);
  const written = channel.submit('a', options);
  const waiting = channel.submit('b', options);
  const gone = new ZentuError('ERR_HELPER_EXITED', 'gone');
  channel.helperGone(gone, false);
  await assert.rejects(written, gone);
  await assert.rejects(waiting, gone);
  await channel.idle();
});

test('a precondition refuses a command before it is written', async () => {
  const io = fakeIo();
  const channel = new CommandChannel(io);
  const refusal = new ZentuError('ERR_HELPER_EXITED', 'stream lost');
  await assert.rejects(
    channel.submit('streamframe', { ...options, precondition: () => refusal }),
    refusal,
  );
  assert.deepEqual(io.written, []);
});

test('a reply for no command is a protocol error', () => {
  const channel = new CommandChannel(fakeIo());
  assert.throws(() => channel.receive(Buffer.from([1])), { code: 'ERR_PROTOCOL' });
});
