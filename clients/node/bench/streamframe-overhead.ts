// What the client adds to a streamframe call over raw pipes: two helpers stream the same 1280×800
// screen of a private Xvfb, one driven through ZentuCapture, one through its bare pipes with a
// minimal reader; rounds alternate between the two so both see the same machine load.
//
//   node dist/bench/streamframe-overhead.js [rounds] [callsPerRound]

import { spawn, type ChildProcessByStdio } from 'node:child_process';
import type { Readable, Writable } from 'node:stream';
import { performance } from 'node:perf_hooks';
import { listDisplays, ZentuCapture } from '../src/index.js';
import { helperBinary, TestWindow, Xvfb } from '../test/support/processes.js';

const width = 1280;
const height = 800;

// The smallest correct host: write the line, collect bytes until the frame is whole.
class RawPipes {
  private chunks: Buffer[] = [];
  private bytes = 0;
  private wake: (() => void) | undefined;

  constructor(private readonly child: ChildProcessByStdio<Writable, Readable, null>) {
    child.stdout.on('data', (chunk: Buffer) => {
      this.chunks.push(chunk);
      this.bytes += chunk.length;
      this.wake?.();
    });
  }

  async command(line: string): Promise<Buffer> {
    this.child.stdin.write(`${line}\n`);
    for (;;) {
      if (this.bytes >= 4) {
        const all = this.chunks.length === 1 ? this.chunks[0]! : Buffer.concat(this.chunks);
        const length = all.readUInt32BE(0);
        if (all.length >= 4 + length) {
          const rest = all.subarray(4 + length);
          this.chunks = rest.length > 0 ? [rest] : [];
          this.bytes = rest.length;
          return all.subarray(4, 4 + length);
        }
        this.chunks = [all];
      }
      await new Promise<void>((resolve) => (this.wake = resolve));
    }
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle]! : (sorted[middle - 1]! + sorted[middle]!) / 2;
}

const percentile = (values: number[], p: number) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))]!;

async function main(): Promise<void> {
  const rounds = Number(process.argv[2] ?? 20);
  const callsPerRound = Number(process.argv[3] ?? 25);
  const xvfb = await Xvfb.start(`${width}x${height}x24`);
  const window = await TestWindow.open(xvfb, [
    '--geometry',
    `${width}x${height}+0+0`,
    '--page',
    '4000',
    '--step',
    '120',
    '--class',
    'Bench',
  ]);
  const binaryPath = helperBinary();
  const [display] = await listDisplays({ binaryPath, env: xvfb.env });
  const area = { displayId: display!.id, x: 0, y: 0, w: width, h: height, width, height };

  const client = await ZentuCapture.start({ binaryPath, env: xvfb.env });
  await client.streamStart(area);
  const child = spawn(binaryPath, ['--server'], {
    env: xvfb.env,
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const raw = new RawPipes(child);
  await raw.command(`streamstart ${area.displayId} 0 0 ${width} ${height} ${width} ${height}`);

  const frameBytes = (await client.streamFrame()).length;
  await raw.command('streamframe');
  const times = { client: [] as number[], raw: [] as number[] };
  for (let round = 0; round < rounds; round += 1) {
    for (const side of round % 2 ? (['raw', 'client'] as const) : (['client', 'raw'] as const)) {
      for (let call = 0; call < callsPerRound; call += 1) {
        const started = performance.now();
        if (side === 'client') await client.streamFrame();
        else await raw.command('streamframe');
        times[side].push(performance.now() - started);
      }
    }
  }

  const clientMedian = median(times.client);
  const rawMedian = median(times.raw);
  console.log(
    `streamframe ${width}x${height} PNG, ${frameBytes} bytes a frame, ${times.client.length} calls per side`,
  );
  console.log(
    `raw pipes: median ${rawMedian.toFixed(3)} ms, p90 ${percentile(times.raw, 0.9).toFixed(3)} ms`,
  );
  console.log(
    `client:    median ${clientMedian.toFixed(3)} ms, p90 ${percentile(times.client, 0.9).toFixed(3)} ms`,
  );
  console.log(
    `overhead:  ${(clientMedian - rawMedian).toFixed(3)} ms a call (client/raw ${(clientMedian / rawMedian).toFixed(3)})`,
  );

  await client.close();
  child.stdin.end();
  await new Promise((resolve) => child.once('close', resolve));
  await window.close();
  await xvfb.stop();
}

await main();
