// The client against a scripted helper: crashes, slow and garbage replies, a closed pipe.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { ZentuCapture, ZentuError, type RestartInfo, type StartOptions } from '../src/index.js';

const fakeHelper = fileURLToPath(new URL('../../test/fixtures/fake-helper.mjs', import.meta.url));

async function startFake(options: StartOptions = {}): Promise<ZentuCapture> {
  return ZentuCapture.start({ binaryPath: fakeHelper, commandTimeoutMs: 3000, ...options });
}

const isCode = (code: string) => (error: unknown) =>
  error instanceof ZentuError && error.code === code;

test('replies in order, and an error reply carries its reason', async () => {
  const zc = await startFake();
  const notices: string[] = [];
  zc.on('notice', (text) => notices.push(text));
  const [shot, , failure] = await Promise.allSettled([
    zc.screenshot({ displayId: 7, width: 800 }),
    zc.scroll({ x: 1, y: 2, amount: -120 }),
    zc.screenshot({ displayId: 5 }),
  ]);
  assert.equal(shot.status === 'fulfilled' && shot.value.toString(), 'shot 7 800');
  assert.equal(failure.status, 'rejected');
  const error = (failure as PromiseRejectedResult).reason as ZentuError;
  assert.equal(error.code, 'ERR_HELPER_REPLY');
  assert.equal(error.reason, 'no display found for id 5');
  await zc.close();
  assert.ok(notices.includes('stopping orphaned stream before capture'));
});

test('a crashed helper is restarted; the crash rejects with its exit code and last lines', async () => {
  const zc = await startFake();
  const restarts: RestartInfo[] = [];
  zc.on('restart', (info) => restarts.push(info));
  const firstPid = zc.pid;
  await assert.rejects(zc.screenshot({ displayId: 1 }), (error: ZentuError) => {
    assert.equal(error.code, 'ERR_HELPER_EXITED');
    assert.equal(error.exitCode, 3);
    assert.equal(error.signal, null);
    assert.deepEqual(error.stderrTail, ['zentu-capture: fake crash']);
    return true;
  });
  assert.equal((await zc.screenshot()).toString(), 'shot main');
  assert.notEqual(zc.pid, firstPid);
  assert.equal(restarts.length, 1);
  assert.equal(restarts[0]!.streamLost, false);
  await assert.rejects(
    zc.screenshot({ displayId: 6 }),
    (error: ZentuError) => error.signal === 'SIGKILL',
  );
  assert.equal((await zc.screenshot()).toString(), 'shot main');
  await zc.close();
});

test('after the restart budget is spent the client gives up with the exit details', async () => {
  const zc = await startFake({ restart: { maxRestarts: 2, windowMs: 60_000 } });
  const exits: unknown[] = [];
  zc.on('exit', (exit) => exits.push(exit));
  for (let crash = 0; crash < 3; crash += 1) {
    await assert.rejects(zc.screenshot({ displayId: 1 }), isCode('ERR_HELPER_EXITED'));
  }
  assert.equal(exits.length, 1);
  await assert.rejects(zc.screenshot(), (error: ZentuError) => {
    assert.equal(error.code, 'ERR_HELPER_EXITED');
    assert.equal(error.exitCode, 3);
    assert.match(error.message, /giving up/);
    return true;
  });
  await zc.close();
});

test('restart: false never restarts', async () => {
  const zc = await startFake({ restart: false });
  await assert.rejects(zc.screenshot({ displayId: 1 }), isCode('ERR_HELPER_EXITED'));
  await assert.rejects(zc.scroll({ x: 0, y: 0 }), /restarts are off/);
});

test('a running stream lost in a crash is reported, not restarted behind the host', async () => {
  const zc = await startFake();
  const restarts: RestartInfo[] = [];
  zc.on('restart', (info) => restarts.push(info));
  await zc.streamStart({ displayId: 1, x: 0, y: 0, w: 100, h: 100, width: 100, height: 100 });
  assert.equal((await zc.streamFrame()).toString(), 'frame 1');
  await assert.rejects(zc.screenshot({ displayId: 1 }), isCode('ERR_HELPER_EXITED'));
  await assert.rejects(zc.streamFrame(), (error: ZentuError) => {
    assert.equal(error.code, 'ERR_HELPER_EXITED');
    assert.match(error.message, /start the stream again/);
    return true;
  });
  await assert.rejects(zc.scrollFrame(), isCode('ERR_HELPER_EXITED'));
  assert.equal(restarts.at(-1)?.streamLost, true);
  await zc.streamStart({ displayId: 1, x: 0, y: 0, w: 100, h: 100, width: 100, height: 100 });
  assert.equal((await zc.streamFrame()).toString(), 'frame 1');
  const measured = await zc.scrollFrame();
  assert.equal(measured.offset, 42);
  assert.equal(measured.image.toString(), 'image');
  await zc.streamStop();
  await zc.close();
});

test('a slow reply times out at once and is swallowed when it comes', async () => {
  const zc = await startFake();
  const started = Date.now();
  await assert.rejects(
    zc.screenshot({ displayId: 2, width: 400, timeoutMs: 50 }),
    isCode('ERR_TIMEOUT'),
  );
  assert.ok(Date.now() - started < 300, 'the timeout does not wait for the reply');
  assert.equal((await zc.screenshot({ displayId: 8 })).toString(), 'shot 8');
  const aborter = new AbortController();
  const aborted = zc.screenshot({ displayId: 2, width: 300, signal: aborter.signal });
  setTimeout(() => aborter.abort(new Error('host gave up')), 20);
  await assert.rejects(aborted, /host gave up/);
  assert.equal((await zc.screenshot({ displayId: 9 })).toString(), 'shot 9');
  await zc.close();
});

test('a helper silent past the hard deadline is replaced', async () => {
  const zc = await startFake({ hardTimeoutMs: 200 });
  const restarts: RestartInfo[] = [];
  zc.on('restart', (info) => restarts.push(info));
  await assert.rejects(
    zc.screenshot({ displayId: 2, width: 60_000, timeoutMs: 50 }),
    isCode('ERR_TIMEOUT'),
  );
  assert.equal((await zc.screenshot({ displayId: 10 })).toString(), 'shot 10');
  assert.equal(restarts.length, 1);
  assert.equal(restarts[0]!.signal, 'SIGKILL');
  await zc.close();
});

test('garbage on the reply pipe is a protocol error, and the helper is replaced', async () => {
  const zc = await startFake();
  await assert.rejects(zc.screenshot({ displayId: 3 }), isCode('ERR_PROTOCOL'));
  assert.equal((await zc.screenshot({ displayId: 11 })).toString(), 'shot 11');
  await zc.close();
});

test('a helper that closed its input fails the next command with a typed error (EPIPE)', async () => {
  const zc = await startFake();
  assert.equal((await zc.screenshot({ displayId: 4 })).toString(), 'stdin closed');
  await assert.rejects(zc.scroll({ x: 0, y: 0 }), isCode('ERR_HELPER_EXITED'));
  assert.equal((await zc.screenshot({ displayId: 12 })).toString(), 'shot 12');
  await zc.close();
});

test('a helper that cannot start is ERR_HELPER_NOT_FOUND or ERR_HELPER_EXITED, never a throw', async () => {
  await assert.rejects(
    ZentuCapture.start({ binaryPath: '/nonexistent/zentu-capture' }),
    isCode('ERR_HELPER_NOT_FOUND'),
  );
  const zc = await startFake({
    env: { ...process.env, FAKE_HELPER_EXIT_AT_START: '2' },
    restart: { maxRestarts: 1 },
  });
  await assert.rejects(zc.screenshot(), (error: ZentuError) => {
    assert.equal(error.code, 'ERR_HELPER_EXITED');
    assert.equal(error.exitCode, 2);
    assert.deepEqual(error.stderrTail, ['zentu-capture: fake start failure']);
    return true;
  });
  await zc.close();
});

test('close() lets calls finish, then ends input; a helper that stays is terminated', async () => {
  const zc = await startFake();
  const pending = zc.screenshot({ displayId: 2, width: 100 });
  await zc.close();
  assert.equal((await pending).toString(), 'late 100');
  await assert.rejects(zc.screenshot(), isCode('ERR_HELPER_EXITED'));

  const stubborn = await startFake({
    env: { ...process.env, FAKE_HELPER_IGNORE_EOF: '1' },
    closeTimeoutMs: 100,
  });
  const exits: Array<{ signal: string | null }> = [];
  stubborn.on('exit', (exit) => exits.push(exit));
  {
    await using disposed = stubborn;
    assert.equal((await disposed.screenshot()).toString(), 'shot main');
  }
  assert.deepEqual(
    exits.map((exit) => exit.signal),
    ['SIGTERM'],
  );
});

test('close() during a restart lets the calls already made finish on the new helper', async () => {
  const zc = await startFake();
  const crash = zc.screenshot({ displayId: 1 });
  const queued = zc.screenshot({ displayId: 13 });
  await assert.rejects(crash, isCode('ERR_HELPER_EXITED'));
  await zc.close();
  assert.equal((await queued).toString(), 'shot 13');
});

test('timeouts Node cannot keep are refused', async () => {
  await assert.rejects(startFake({ commandTimeoutMs: 2 ** 31 }), RangeError);
  await assert.rejects(startFake({ hardTimeoutMs: 0 }), RangeError);
  const zc = await startFake();
  await assert.rejects(zc.screenshot({ timeoutMs: Number.POSITIVE_INFINITY }), RangeError);
  await assert.rejects(zc.scroll({ x: 0, y: Number.NaN }), RangeError);
  assert.equal((await zc.screenshot()).toString(), 'shot main');
  await zc.close();
});

test('an idle helper does not keep the host running, and ends with it', async () => {
  const index = new URL('../src/index.js', import.meta.url).href;
  const script = `import { ZentuCapture } from '${index}';
    const zc = await ZentuCapture.start({ binaryPath: ${JSON.stringify(fakeHelper)} });
    console.log(zc.pid, (await zc.screenshot()).toString());`;
  const host = spawn(process.execPath, ['--input-type=module', '-e', script], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let printed = '';
  host.stdout.on('data', (chunk: Buffer) => (printed += chunk.toString()));
  const exitCode = await new Promise((resolve) => host.once('exit', resolve));
  assert.equal(exitCode, 0);
  const [pid, answer] = printed.trim().split(' ', 2);
  assert.equal(answer, 'shot');
  // The helper reads the end of its input when the host is gone, and exits.
  const deadline = Date.now() + 5000;
  while (isRunning(Number(pid)) && Date.now() < deadline) await sleep(20);
  assert.equal(isRunning(Number(pid)), false);
});

function isRunning(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

test('a capture request stops the stream even when it fails, so a later crash loses none', async () => {
  const zc = await startFake();
  const restarts: RestartInfo[] = [];
  zc.on('restart', (info) => restarts.push(info));
  await zc.streamStart({ displayId: 1, x: 0, y: 0, w: 100, h: 100, width: 100, height: 100 });
  await assert.rejects(zc.screenshot({ displayId: 5 }), isCode('ERR_HELPER_REPLY'));
  await assert.rejects(zc.screenshot({ displayId: 1 }), isCode('ERR_HELPER_EXITED'));
  assert.equal((await zc.screenshot()).toString(), 'shot main');
  assert.deepEqual(
    restarts.map((info) => info.streamLost),
    [false],
  );
  await zc.close();
});

test('a scrolling capture answers with its PNG and ends a running stream', async () => {
  const zc = await startFake({ commandTimeoutMs: 1000 });
  const restarts: RestartInfo[] = [];
  zc.on('restart', (info) => restarts.push(info));
  await zc.streamStart({ displayId: 1, x: 0, y: 0, w: 100, h: 100, width: 100, height: 100 });
  const tall = await zc.scrollCapture({ displayId: 1, x: 0, y: 0, w: 100, h: 100, maxSteps: 7 });
  assert.deepEqual(
    { rows: tall.rows, steps: tall.steps, stoppedBecause: tall.stoppedBecause },
    { rows: 100, steps: 7, stoppedBecause: 'stepLimit' },
  );
  await assert.rejects(zc.screenshot({ displayId: 1 }), isCode('ERR_HELPER_EXITED'));
  assert.deepEqual(
    restarts.map((info) => info.streamLost),
    [false],
  );
  await zc.close();
});
