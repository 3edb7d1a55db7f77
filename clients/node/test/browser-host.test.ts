// A browser as an Electron-like host: chromium shows a long page full screen on a private Xvfb and
// scrolls it, by its own script and by the client's wheel; every scroll frame the client measures
// must equal the change of the page's own scrollY.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { listDisplays, ZentuCapture } from '../src/index.js';
import { Chromium } from './support/chromium.js';
import { newFrameAtRest } from './support/frames.js';
import { helperBinary, Xvfb } from './support/processes.js';

// A page that reads like a document: lines of words of varying widths and colours, drawn from a
// fixed seed so that no two stretches of it look alike.
function documentPage(): string {
  let seed = 20261216;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const colours = ['#202020', '#8a1c1c', '#1c4f8a', '#2e6b2e', '#6b4a8a'];
  const lines: string[] = [];
  for (let line = 0; line < 260; line += 1) {
    const words: string[] = [];
    const count = 3 + Math.floor(random() * 12);
    for (let w = 0; w < count; w += 1) {
      const letters = 2 + Math.floor(random() * 9);
      const word = Array.from({ length: letters }, () =>
        String.fromCharCode(97 + Math.floor(random() * 26)),
      ).join('');
      words.push(
        `<span style="color:${colours[Math.floor(random() * colours.length)]}">${word}</span>`,
      );
    }
    const indent = Math.floor(random() * 200);
    lines.push(
      `<p style="margin:0 0 ${6 + Math.floor(random() * 14)}px ${indent}px">${words.join(' ')} ${line}</p>`,
    );
  }
  return `<!doctype html><html><head><style>
    body { margin: 0; padding: 8px; font: 18px/24px monospace; background: #fff; }
  </style></head><body>${lines.join('\n')}</body></html>`;
}

let xvfb: Xvfb;
let browser: Chromium;
let zc: ZentuCapture;

before(async () => {
  xvfb = await Xvfb.start('1024x768x24');
  browser = await Chromium.open(xvfb, documentPage());
  zc = await ZentuCapture.start({ binaryPath: helperBinary(), env: xvfb.env });
});
after(async () => {
  await zc?.close();
  await browser?.close();
  await xvfb?.stop();
});

// The page's scrollY once it has stopped changing.
async function settledScrollY(): Promise<number> {
  let last = await browser.read('window.scrollY');
  for (let stable = 0; stable < 3;) {
    await sleep(50);
    const now = await browser.read(
      'new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(window.scrollY))))',
    );
    stable = now === last ? stable + 1 : 0;
    last = now;
  }
  return last;
}

test("the client's scroll frames match the page's own scrollY changes", async () => {
  const [display] = await listDisplays({ binaryPath: helperBinary(), env: xvfb.env });
  const size = { w: display!.w, h: display!.h };
  await zc.streamStart({
    displayId: display!.id,
    x: 0,
    y: 0,
    ...size,
    width: size.w,
    height: size.h,
  });
  let scrollY = await settledScrollY();
  assert.equal(scrollY, 0);
  await newFrameAtRest(zc, Buffer.alloc(0));
  let previous = await zc.streamFrame();
  await zc.setScrollReference();

  const moves: Array<[string, () => Promise<unknown>]> = [
    ['the page scrolls itself by 100 px', () => browser.evaluate('window.scrollBy(0, 100)')],
    ['the page scrolls itself by 73 px', () => browser.evaluate('window.scrollBy(0, 73)')],
    ['one wheel click from the client', () => zc.scroll({ x: 500, y: 400, amount: -120 })],
    ['the page scrolls itself back by 50 px', () => browser.evaluate('window.scrollBy(0, -50)')],
  ];
  for (const [move, run] of moves) {
    await run();
    const now = await settledScrollY();
    assert.notEqual(now, scrollY, `${move}: the page did not move`);
    await newFrameAtRest(zc, previous);
    const frame = await zc.scrollFrame();
    previous = frame.image;
    assert.equal(frame.offset, Math.abs(now - scrollY), `${move}: scrollY ${scrollY} → ${now}`);
    scrollY = now;
  }
  await zc.streamStop();
});
