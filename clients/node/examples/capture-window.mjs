#!/usr/bin/env node
// Captures the window under the pointer: a screenshot of it, and a scrolling capture of it (the
// helper turns the wheel until the content ends and stitches one tall PNG).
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
  const chosen = { out: 'capture', steps: 100, pointer: undefined };
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === '--out') chosen.out = argv[++i];
    else if (argv[i] === '--steps') chosen.steps = Number(argv[++i]);
    else if (argv[i] === '--pointer')
      chosen.pointer = { x: Number(argv[++i]), y: Number(argv[++i]) };
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  return chosen;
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
try {
  // A stream of the window's rectangle gives a picture of just the window.
  await zc.streamStart({
    displayId: display.id,
    ...area,
    width: Math.round(area.w),
    height: Math.round(area.h),
  });
  const screenshot = join(out, 'window.png');
  await writeFile(screenshot, await zc.streamFrame());
  await zc.streamStop();
  console.log(`screenshot of "${target.title}" (${target.name}): ${screenshot}`);

  const scrolled = join(out, 'page.png');
  const page = await zc.scrollCapture({ displayId: display.id, ...area, maxSteps: steps });
  await writeFile(scrolled, page.png);
  const ending =
    page.stoppedBecause === 'endOfContent' ? 'whole page' : `partial: ${page.stoppedBecause}`;
  console.log(`scrolling capture: ${scrolled} (${page.rows} rows, ${page.steps} turns, ${ending})`);
} finally {
  await zc.close();
}
