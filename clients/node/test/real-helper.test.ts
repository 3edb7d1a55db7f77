// End to end: the client drives the real helper on a private Xvfb with the project's test windows.
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  capabilities,
  checkAccessibility,
  installKdeAuthorisation,
  removeKdeAuthorisation,
  listDisplays,
  listWindows,
  version,
  ZentuCapture,
  type DisplayInfo,
  type ScrollCaptureStatus,
  type ZentuError,
} from '../src/index.js';
import { newFrameAtRest } from './support/frames.js';
import { decodePng, type Rgb } from './support/png.js';
import { helperBinary, TestWindow, Xvfb } from './support/processes.js';

let xvfb: Xvfb;
let display: DisplayInfo;
const binaryPath = helperBinary();

before(async () => {
  xvfb = await Xvfb.start('1024x768x24');
  [display] = await listDisplays({ binaryPath, env: xvfb.env });
});
after(() => xvfb.stop());

const start = () => ZentuCapture.start({ binaryPath, env: xvfb.env });
const red: Rgb = { r: 255, g: 0, b: 0 };
const green: Rgb = { r: 0, g: 255, b: 0 };
const black: Rgb = { r: 0, g: 0, b: 0 };

test('the one-shot modes: displays, windows, accessibility, version', async () => {
  const env = xvfb.env;
  assert.deepEqual(
    { w: display.w, h: display.h, x: display.x, y: display.y },
    { w: 1024, h: 768, x: 0, y: 0 },
  );
  const window = await TestWindow.open(xvfb, [
    '--geometry',
    '300x200+40+60',
    '--class',
    'Painter',
    '--title',
    'Known',
  ]);
  try {
    const windows = await listWindows({ binaryPath, env });
    const known = windows.find((w) => w.title === 'Known');
    assert.ok(known, JSON.stringify(windows));
    assert.deepEqual(
      { x: known.x, y: known.y, w: known.w, h: known.h },
      { x: 40, y: 60, w: 300, h: 200 },
    );
  } finally {
    await window.close();
  }
  assert.equal(await checkAccessibility({ binaryPath, env }), true);
  assert.match(await version({ binaryPath }), /^\d+\.\d+\.\d+/);
  await assert.rejects(
    listDisplays({ binaryPath, env: { ...env, DISPLAY: ':999' } }),
    (error: ZentuError) => {
      assert.equal(error.code, 'ERR_HELPER_REPLY');
      assert.equal(error.exitCode, 1);
      assert.ok(error.reason && error.reason.length > 0);
      return true;
    },
  );
});

test('the capability report on Xvfb, from the mode and from the session', async () => {
  const report = await capabilities({ binaryPath, env: xvfb.env });
  assert.equal(report.platform, 'x11');
  assert.equal(report.backend, 'x11');
  assert.equal(report.versions.XTEST, '2.2');
  assert.deepEqual(report.capabilities.scrollCapture, {
    works: true,
    needsDialog: false,
    grantRemembered: false,
  });
  await using zc = await start();
  assert.deepEqual(await zc.capabilities(), report);
});

test('the KDE authorisation calls write and remove the entry, and refuse a binary others may change', async () => {
  const root = mkdtempSync(join(tmpdir(), 'zentu-kde-'));
  try {
    const copy = join(root, 'zentu-capture');
    copyFileSync(binaryPath, copy);
    chmodSync(copy, 0o755);
    const env = { XDG_DATA_HOME: join(root, 'data'), HOME: root };
    const said = await installKdeAuthorisation({ binaryPath: copy, env });
    assert.match(
      said,
      /^authorised .* for KWin's interfaces: .*zentu-capture-authorised-[0-9a-f]{16}\.desktop$/,
    );
    assert.match(
      await removeKdeAuthorisation({ binaryPath: copy, env }),
      /^removed the authorisation/,
    );
    chmodSync(copy, 0o777);
    await assert.rejects(
      installKdeAuthorisation({ binaryPath: copy, env }),
      (error: ZentuError) => {
        assert.equal(error.code, 'ERR_HELPER_REPLY');
        assert.match(error.reason ?? '', /is writable by other users \(mode 0777\)/);
        return true;
      },
    );
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});

test('a screenshot decodes to the known colours, at its own size and scaled', async () => {
  const window = await TestWindow.open(xvfb, [
    '--geometry',
    '200x150+100+50',
    '--color',
    'FF0000',
    '--class',
    'Painter',
  ]);
  await using zc = await start();
  try {
    const full = decodePng(await zc.screenshot());
    assert.deepEqual([full.width, full.height], [1024, 768]);
    assert.deepEqual(full.at(150, 100), red);
    assert.deepEqual(full.at(101, 51), red);
    assert.deepEqual(full.at(99, 49), black);
    assert.deepEqual(full.at(900, 700), black);
    const half = decodePng(await zc.screenshot({ displayId: display.id, width: 512, height: 384 }));
    assert.deepEqual([half.width, half.height], [512, 384]);
    assert.deepEqual(half.at(75, 50), red);
    await assert.rejects(zc.screenshot({ width: 0 }), (error: ZentuError) => {
      assert.equal(error.code, 'ERR_HELPER_REPLY');
      assert.equal(error.reason, 'invalid output size 0x768');
      return true;
    });
  } finally {
    await window.close();
  }
});

test('a stream delivers new frames as the window changes', async () => {
  const window = await TestWindow.open(xvfb, [
    '--geometry',
    '200x150+100+50',
    '--color',
    'FF0000',
    '--class',
    'Painter',
  ]);
  const zc = await start();
  const notices: string[] = [];
  zc.on('notice', (text) => notices.push(text));
  try {
    await zc.streamStart({
      displayId: display.id,
      x: 100,
      y: 50,
      w: 200,
      h: 150,
      width: 100,
      height: 75,
    });
    assert.ok(notices.includes('stream started (100×75)'), notices.join('\n'));
    const first = decodePng(await zc.streamFrame());
    assert.deepEqual([first.width, first.height], [100, 75]);
    assert.deepEqual(first.at(50, 37), red);
    await window.setColor('00FF00');
    let latest = first;
    for (let tries = 0; tries < 50 && latest.at(50, 37).g !== 255; tries += 1) {
      await sleep(20);
      latest = decodePng(await zc.streamFrame());
    }
    assert.deepEqual(latest.at(0, 0), green);
    assert.deepEqual(latest.at(99, 74), green);
    const jpeg = await zc.streamFrame({ format: 'jpeg' });
    assert.deepEqual([...jpeg.subarray(0, 2)], [0xff, 0xd8]);
    await zc.streamStop();
    await assert.rejects(zc.setScrollReference(), (error: ZentuError) => {
      assert.equal(error.code, 'ERR_HELPER_REPLY');
      assert.equal(error.reason, 'scrollframesetprev: no frame available');
      return true;
    });
  } finally {
    await zc.close();
    await window.close();
  }
});

test('scroll frames measure the exact wheel offsets on the test page', async () => {
  const stepPixels = 120;
  const page = await TestWindow.open(xvfb, [
    '--geometry',
    '800x720+10+10',
    '--class',
    'Reader',
    '--page',
    '1040',
    '--step',
    String(stepPixels),
    '--header',
    '40',
    '--scrollbar',
    '6',
  ]);
  const zc = await start();
  try {
    await zc.streamStart({
      displayId: display.id,
      x: 10,
      y: 10,
      w: 800,
      h: 720,
      width: 800,
      height: 720,
    });
    const first = await zc.scrollFrame();
    let previous = first.image;
    assert.equal(first.offset, null);
    assert.equal(first.flags, 0);
    assert.deepEqual(decodePng(first.image).width, 800);
    for (let click = 1; click <= 3; click += 1) {
      await zc.scroll({ x: 400, y: 400, amount: -120 });
      assert.equal(await page.output.next(), `scrolled ${click * stepPixels}`);
      await newFrameAtRest(zc, previous);
      const frame = await zc.scrollFrame();
      previous = frame.image;
      assert.equal(frame.offset, stepPixels);
      assert.equal(frame.scrollbarWidth, 6);
      assert.ok(
        frame.headerHeight >= 40 && frame.headerHeight <= 52,
        `header ${frame.headerHeight}`,
      );
      assert.equal(frame.flags, 7);
      assert.ok(frame.headerDetected && frame.scrollbarDetected);
    }
    // A new reference without movement measures nothing moved.
    await zc.setScrollReference();
    assert.equal((await zc.scrollFrame({ format: 'jpeg' })).offset, 0);
    await zc.streamStop();
  } finally {
    await zc.close();
    await page.close();
  }
});

test('a scrolling capture equals the whole page drawn on a screen tall enough for it', async () => {
  const page = { rows: 1500, header: 40, scrollbar: 6, width: 800, height: 600 };
  const stitchedRows = page.header + page.rows;
  const contentWidth = page.width - page.scrollbar;
  const pageArguments = (height: number) => [
    '--geometry',
    `${page.width}x${height}+10+10`,
    '--class',
    'Reader',
    '--page',
    String(page.rows),
    '--step',
    '53',
    '--header',
    String(page.header),
    '--scrollbar',
    String(page.scrollbar),
  ];

  const tall = await Xvfb.start(`1024x${stitchedRows + 20}x24`);
  let reference;
  try {
    const whole = await TestWindow.open(tall, pageArguments(stitchedRows));
    await using shooter = await ZentuCapture.start({ binaryPath, env: tall.env });
    reference = decodePng(await shooter.screenshot());
    await whole.close();
  } finally {
    await tall.stop();
  }

  const window = await TestWindow.open(xvfb, pageArguments(page.height));
  const zc = await start();
  const notices: string[] = [];
  zc.on('notice', (text) => notices.push(text));
  try {
    const region = { displayId: display.id, x: 10, y: 10, w: page.width, h: page.height };
    const captured = await zc.scrollCapture(region);
    assert.equal(captured.stoppedBecause, 'endOfContent');
    assert.equal(captured.rows, stitchedRows);
    const stitched = decodePng(captured.png);
    assert.deepEqual(
      [stitched.width, stitched.height],
      [contentWidth, stitchedRows],
      notices.join('\n'),
    );
    let differingRows = 0;
    for (let y = 0; y < stitchedRows; y += 1) {
      for (let x = 0; x < contentWidth; x += 1) {
        const [a, b] = [stitched.at(x, y), reference.at(10 + x, 10 + y)];
        if (a.r !== b.r || a.g !== b.g || a.b !== b.b) {
          differingRows += 1;
          break;
        }
      }
    }
    assert.equal(differingRows, 0, notices.join('\n'));
    assert.ok(notices.some((text) => text.startsWith(`scroll capture done: ${stitchedRows} rows`)));
    await assert.rejects(zc.scrollCapture({ ...region, x: 1000 }), (error: ZentuError) => {
      assert.equal(error.code, 'ERR_HELPER_REPLY');
      assert.match(error.reason ?? '', /^scrollcapture: the region must lie inside display/);
      return true;
    });
  } finally {
    await zc.close();
    await window.close();
  }
});

test('a scrolling capture the host follows and stops gives a right prefix of the page', async () => {
  const page = { rows: 3000, scrollbar: 6, width: 800, height: 600 };
  const window = await TestWindow.open(xvfb, [
    '--geometry',
    `${page.width}x${page.height}+10+10`,
    '--class',
    'Reader',
    '--page',
    String(page.rows),
    '--step',
    '53',
    '--scrollbar',
    String(page.scrollbar),
    '--smooth',
    '4',
  ]);
  const zc = await start();
  const notices: string[] = [];
  zc.on('notice', (text) => notices.push(text));
  try {
    const region = { displayId: display.id, x: 10, y: 10, w: page.width, h: page.height };
    const progress: ScrollCaptureStatus[] = [];
    const whole = await zc.scrollCaptureWithProgress({
      ...region,
      pollIntervalMs: 20,
      onProgress: (status) => progress.push(status),
    });
    assert.equal(whole.stoppedBecause, 'endOfContent', notices.join('\n'));
    assert.equal(whole.rows, page.rows);
    assert.ok(progress.length >= 2, JSON.stringify(progress));
    const rows = progress.map((status) => status.rows);
    assert.deepEqual(
      rows,
      [...rows].sort((a, b) => a - b),
      'rows only grow',
    );

    // Scrolled back to the top by the helper's own wheel, then stopped after three turns.
    await zc.scroll({ x: 400, y: 300, amount: 120 * 200 });
    const stop = new AbortController();
    const part = await zc.scrollCaptureWithProgress({
      ...region,
      pollIntervalMs: 20,
      signal: stop.signal,
      onProgress: (status) => {
        if (status.steps >= 3) stop.abort();
      },
    });
    assert.equal(part.stoppedBecause, 'stoppedByHost', notices.join('\n'));
    assert.ok(part.rows < page.rows && part.rows > page.height, String(part.rows));
    const [a, b] = [decodePng(part.png), decodePng(whole.png)];
    for (let y = 0; y < a.height; y += 1) {
      for (let x = 0; x < a.width; x += 5) {
        assert.deepEqual(a.at(x, y), b.at(x, y), `row ${y}`);
      }
    }

    const session = await zc.startScrollCapture(region);
    await assert.rejects(zc.startScrollCapture(region), (error: ZentuError) => {
      assert.equal(error.code, 'ERR_HELPER_REPLY');
      assert.match(error.reason ?? '', /a scrolling capture is running/);
      return true;
    });
    assert.equal((await session.stop()).stoppedBecause, 'stoppedByHost');
    assert.equal((await session.status()).state, 'none');

    // Follow mode: the host scrolls the window itself, the helper only watches. The window first
    // comes to rest at the top (its animation takes four frames), so the first frame is the top.
    await zc.scroll({ x: 400, y: 300, amount: 120 * 200 });
    await sleep(700);
    const following = await zc.startScrollCapture({ ...region, mode: 'follow' });
    for (let waited = 0; !(await following.status()).started && waited < 100; waited += 1) {
      await sleep(20);
    }
    await zc.scroll({ x: 400, y: 300, amount: -120 * 7 });
    // The window animates the seven clicks over a few frames: one movement or several, until the
    // rows stop growing for a quiet spell.
    let [followedRows, quiet] = [0, 0];
    for (let polls = 0; quiet < 10 && polls < 300; polls += 1) {
      const now = (await following.status()).rows;
      quiet = now === followedRows && now > 0 ? quiet + 1 : 0;
      followedRows = now;
      await sleep(20);
    }
    const followed = await following.stop();
    assert.equal(followed.stoppedBecause, 'stoppedByHost');
    assert.ok(followed.steps >= 1 && followed.rows > page.height, notices.join('\n'));
    const [c, d] = [decodePng(followed.png), decodePng(whole.png)];
    for (let y = 0; y < c.height; y += 1) {
      for (let x = 0; x < c.width; x += 5) {
        assert.deepEqual(c.at(x, y), d.at(x, y), `followed row ${y}`);
      }
    }
  } finally {
    await zc.close();
    await window.close();
  }
});
