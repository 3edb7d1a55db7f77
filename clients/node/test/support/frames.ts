// Waits for a stream to show a change at rest, so a scroll frame measures the repainted screen
// and not one the stream grabbed before (or during) the repaint; a busy machine may take a while.

import { setTimeout as sleep } from 'node:timers/promises';
import type { ZentuCapture } from '../../src/index.js';

export async function newFrameAtRest(zc: ZentuCapture, previous: Buffer): Promise<void> {
  const deadline = Date.now() + 5000;
  let latest = await zc.streamFrame();
  while (latest.equals(previous) && Date.now() < deadline) {
    await sleep(30);
    latest = await zc.streamFrame();
  }
  for (;;) {
    await sleep(80);
    const next = await zc.streamFrame();
    if (next.equals(latest) || Date.now() >= deadline) return;
    latest = next;
  }
}
