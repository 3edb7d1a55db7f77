import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';
import {
  plainDecimal,
  screenshotCommand,
  scrollCaptureCommand,
  scrollCaptureStartCommand,
  scrollCaptureStatusCommand,
  scrollCaptureStopCommand,
  scrollCaptureWaitCommand,
  scrollCommand,
  scrollFrameCommand,
  streamFrameCommand,
  streamStartCommand,
} from '../src/command-line.js';

test('decimals are plain digits with a point, never an exponent, and read back exactly', () => {
  const cases: Array<[number, string]> = [
    [0, '0'],
    [-0, '0'],
    [12.5, '12.5'],
    [-3, '-3'],
    [0.1, '0.1'],
    [1e21, '1000000000000000000000'],
    [1.5e22, '15000000000000000000000'],
    [1e-7, '0.0000001'],
    [-2.5e-7, '-0.00000025'],
    [123456789.125, '123456789.125'],
    [5e-324, `0.${'0'.repeat(323)}5`],
    [Number.MAX_SAFE_INTEGER, '9007199254740991'],
  ];
  for (const [value, text] of cases) {
    assert.equal(plainDecimal(value), text, String(value));
    assert.match(text, /^-?\d+(\.\d+)?$/);
    assert.equal(Number(text), value === 0 ? 0 : value);
  }
  const huge = plainDecimal(1.7976931348623157e308);
  assert.equal(huge.length, 309);
  assert.equal(Number(huge), 1.7976931348623157e308);
});

test('number words ignore a locale with a decimal comma', () => {
  // The host may run under such a locale; the child below shows it is in force.
  const module = new URL('../src/command-line.js', import.meta.url).href;
  const script = `import { scrollCommand } from '${module}';
    console.log((1.5).toLocaleString(), '|', scrollCommand({ x: 1.5, y: 1234567.25, amount: -120 }));`;
  const run = spawnSync(process.execPath, ['--input-type=module', '-e', script], {
    env: { ...process.env, LC_ALL: 'de_DE.UTF-8', LANG: 'de_DE.UTF-8' },
    encoding: 'utf8',
  });
  assert.equal(run.stdout.trim(), '1,5 | scroll 1.5 1234567.25 -120', run.stderr);
});

test('command lines', () => {
  const cases: Array<[string, string]> = [
    [screenshotCommand({}), 'main'],
    [screenshotCommand({ displayId: 66 }), '66'],
    [screenshotCommand({ displayId: 0, width: 800 }), '0 800'],
    [screenshotCommand({ height: 600 }), 'main auto 600'],
    [screenshotCommand({ displayId: 4294967295, width: 1, height: 2 }), '4294967295 1 2'],
    [scrollCommand({ x: 400, y: 1e-7 }), 'scroll 400 0.0000001'],
    [scrollCommand({ x: 0, y: 0, amount: -2147483648 }), 'scroll 0 0 -2147483648'],
    [
      streamStartCommand({
        displayId: 66,
        x: 10,
        y: 20.5,
        w: 1280,
        h: 800,
        width: 640,
        height: 400,
      }),
      'streamstart 66 10 20.5 1280 800 640 400',
    ],
    [
      scrollCaptureCommand({ displayId: 66, x: 10, y: 10, w: 800, h: 600 }),
      'scrollcapture 66 10 10 800 600',
    ],
    [
      scrollCaptureCommand({ displayId: 0, x: 0.5, y: 0, w: 640, h: 480, maxSteps: 100000 }),
      'scrollcapture 0 0.5 0 640 480 100000',
    ],
    [
      scrollCaptureStartCommand({ displayId: 66, x: 10, y: 10, w: 800, h: 600 }),
      'scrollcapturestart 66 10 10 800 600',
    ],
    [
      scrollCaptureStartCommand({ displayId: 1, x: 0, y: 0.5, w: 640, h: 480, maxSteps: 40 }),
      'scrollcapturestart 1 0 0.5 640 480 maxsteps=40',
    ],
    [
      scrollCaptureStartCommand({ displayId: 1, x: 0, y: 0, w: 640, h: 480, mode: 'follow' }),
      'scrollcapturestart 1 0 0 640 480 mode=follow',
    ],
    [
      scrollCaptureStartCommand({ displayId: 1, x: 0, y: 0, w: 640, h: 480, mode: 'wheel' }),
      'scrollcapturestart 1 0 0 640 480',
    ],
    [
      scrollCaptureStartCommand({
        displayId: 1,
        x: 0,
        y: 0,
        w: 640,
        h: 480,
        mode: 'follow',
        direction: 'right',
      }),
      'scrollcapturestart 1 0 0 640 480 mode=follow direction=right',
    ],
    [
      scrollCaptureStartCommand({ displayId: 1, x: 0, y: 0, w: 640, h: 480, direction: 'down' }),
      'scrollcapturestart 1 0 0 640 480',
    ],
    [scrollCaptureStatusCommand(), 'scrollcapturestatus'],
    [scrollCaptureStatusCommand(true), 'scrollcapturestatus preview'],
    [scrollCaptureStopCommand(), 'scrollcapturestop'],
    [scrollCaptureWaitCommand(), 'scrollcapturewait'],
    [streamFrameCommand(), 'streamframe'],
    [streamFrameCommand('png'), 'streamframe'],
    [streamFrameCommand('jpeg'), 'streamframe jpeg'],
    [scrollFrameCommand('jpeg'), 'scrollframe jpeg'],
  ];
  for (const [built, expected] of cases) assert.equal(built, expected);
});

test('values a field cannot hold are refused before anything is sent', () => {
  const refused: Array<() => string> = [
    () => screenshotCommand({ displayId: -1 }),
    () => screenshotCommand({ displayId: 4294967296 }),
    () => screenshotCommand({ displayId: 1.5 }),
    () => screenshotCommand({ width: 2 ** 53 }),
    () => screenshotCommand({ width: 1e21 }),
    () => screenshotCommand({ displayId: '66' as unknown as number }),
    () => scrollCommand({ x: Number.NaN, y: 0 }),
    () => scrollCommand({ x: 0, y: Number.POSITIVE_INFINITY }),
    () => scrollCommand({ x: 0, y: 0, amount: 2147483648 }),
    () => scrollCommand({ x: 0, y: 0, amount: -0.5 }),
    () => streamFrameCommand('gif' as 'png'),
    () => scrollCaptureCommand({ displayId: 1, x: 0, y: 0, w: 10, h: 10, maxSteps: 0 }),
    () => scrollCaptureCommand({ displayId: 1, x: 0, y: 0, w: 10, h: 10, maxSteps: 100001 }),
    () => scrollCaptureStartCommand({ displayId: 1, x: 0, y: 0, w: 10, h: 10, maxSteps: 0 }),
    () => scrollCaptureStartCommand({ displayId: 1, x: Number.NaN, y: 0, w: 10, h: 10 }),
    () =>
      scrollCaptureStartCommand({
        displayId: 1,
        x: 0,
        y: 0,
        w: 10,
        h: 10,
        mode: 'drag' as 'follow',
      }),
    () =>
      scrollCaptureStartCommand({
        displayId: 1,
        x: 0,
        y: 0,
        w: 10,
        h: 10,
        direction: 'left' as 'right',
      }),
    () =>
      streamStartCommand({ displayId: 1, x: 0, y: 0, w: 10, h: 10, width: 10, height: Number.NaN }),
  ];
  for (const build of refused) assert.throws(build, RangeError, build.toString());
});
