#!/usr/bin/env node
// Captures the window under the pointer: a screenshot of it, and the frames of a scrolling
// capture with the offsets that stitch them (scrolled by the wheel, measured by the helper).
//
//   node capture-window.mjs [--pointer X Y] [--out DIR] [--steps N]
//
// Plain Node cannot ask X where the pointer is; an Electron host passes
// screen.getCursorScreenPoint(). Without --pointer the frontmost window is taken.
// The helper comes from ZENTU_CAPTURE_PATH or PATH; the X display from DISPLAY.
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { listDisplays, listWindows, ZentuCapture } from 'zentu-capture';

function options(argv) {
  const chosen = { out: 'capture', steps: 8, pointer: undefined };
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === '--out') chosen.out = argv[++i];
    else if (argv[i] === '--steps') chosen.steps = Number(argv[++i]);
    else if (argv[i] === '--pointer')
      chosen.pointer = { x: Number(argv[++i]), y: Number(argv[++i]) };
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  return chosen;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until the stream shows something other than `previous`, then until it stops changing, so
// the frame is measured at rest; false when nothing changed within a second and a half.
async function changedAndAtRest(zc, previous) {
  const deadline = Date.now() + 1500;
  let latest = await zc.streamFrame();
  while (latest.equals(previous)) {
    if (Date.now() >= deadline) return false;
    await sleep(30);
    latest = await zc.streamFrame();
  }
  // A window that never stops changing is measured as it is after a few seconds.
  for (const restDeadline = Date.now() + 5000; Date.now() < restDeadline;) {
    await sleep(80);
    const next = await zc.streamFrame();
    if (next.equals(latest)) break;
    latest = next;
  }
  return true;
}

const contains = (r, p) => p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h;

const { out, steps, pointer } = options(process.argv.slice(2));
const windows = await listWindows();
const target = pointer ? windows.find((w) => contains(w, pointer)) : windows[0];
if (!target) {
  console.error(pointer ? `no window under ${pointer.x},${pointer.y}` : 'no window on screen');
  process.exit(1);
}
const centre = { x: target.x + target.w / 2, y: target.y + target.h / 2 };
const display = (await listDisplays()).find((d) => contains(d, centre));
if (!display) {
  console.error(`window "${target.title}" lies on no display`);
  process.exit(1);
}
// Stream coordinates count from the display's top-left corner; keep the part on the display.
const left = Math.max(target.x, display.x);
const top = Math.max(target.y, display.y);
const right = Math.min(target.x + target.w, display.x + display.w);
const bottom = Math.min(target.y + target.h, display.y + display.h);
const area = { x: left - display.x, y: top - display.y, w: right - left, h: bottom - top };

await mkdir(out, { recursive: true });
const zc = await ZentuCapture.start();
const frames = [];
try {
  await zc.streamStart({
    displayId: display.id,
    ...area,
    width: Math.round(area.w),
    height: Math.round(area.h),
  });
  const screenshot = join(out, 'window.png');
  await writeFile(screenshot, await zc.streamFrame());
  console.log(`screenshot of "${target.title}" (${target.name}): ${screenshot}`);

  // Scrolling capture: wheel down a step at a time; each frame's offset says how far the content
  // moved since the previous frame, and header and scrollbar say what to leave out when stitching.
  let last = await zc.streamFrame();
  await zc.setScrollReference();
  for (let step = 1; step <= steps; step += 1) {
    await zc.scroll({ x: centre.x, y: centre.y, amount: -120 });
    if (!(await changedAndAtRest(zc, last))) break; // nothing moved: the end of the content
    const frame = await zc.scrollFrame();
    last = frame.image;
    const file = `frame-${String(step).padStart(2, '0')}.png`;
    await writeFile(join(out, file), frame.image);
    const { offset, headerHeight, scrollbarWidth } = frame;
    frames.push({ file, offset, headerHeight, scrollbarWidth });
  }
  await zc.streamStop();
} finally {
  await zc.close();
}
const manifest = join(out, 'scroll.json');
await writeFile(manifest, `${JSON.stringify({ first: 'window.png', frames }, null, 2)}\n`);
console.log(`scrolling capture: ${frames.length} frames with their offsets in ${manifest}`);
console.log(
  'This helper has no single-image scrolling capture yet; stitch the frames with the offsets ' +
    '(each frame shows the content `offset` pixels further down, below `headerHeight` rows).',
);
