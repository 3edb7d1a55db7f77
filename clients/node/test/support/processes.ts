// Processes the end-to-end tests start and stop themselves (always by their own handle, never by
// name): a private Xvfb, the project's test window, and the binaries they need.

import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const repoRoot = fileURLToPath(new URL('../../../../../', import.meta.url));

function builtBinary(variable: string, relative: string): string {
  const path = process.env[variable] || `${repoRoot}${relative}`;
  if (!existsSync(path)) {
    throw new Error(`${path} is missing: build it first (scripts/build.sh) or set ${variable}`);
  }
  return path;
}

export const helperBinary = () => builtBinary('ZENTU_CAPTURE_PATH', 'build/app/zentu-capture');
export const testWindowBinary = () =>
  builtBinary('ZENTU_TESTWIN_PATH', 'build/tests/xclient/zentu-testwin');

/** Lines a child writes to standard output, awaited one at a time. */
export class LineReader {
  private readonly lines: string[] = [];
  private waiter: (() => void) | undefined;

  constructor(stream: NodeJS.ReadableStream) {
    createInterface({ input: stream }).on('line', (line) => {
      this.lines.push(line);
      this.waiter?.();
    });
  }

  async next(timeoutMs = 5000): Promise<string> {
    const deadline = Date.now() + timeoutMs;
    while (this.lines.length === 0) {
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`no line within ${timeoutMs} ms`);
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, left);
        this.waiter = () => {
          clearTimeout(timer);
          resolve();
        };
      });
      this.waiter = undefined;
    }
    return this.lines.shift()!;
  }
}

async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
  await ended;
  clearTimeout(timer);
}

/** A private X server; `display` is its name, e.g. ":5". */
export class Xvfb {
  private constructor(
    private readonly child: ChildProcess,
    readonly display: string,
  ) {}

  static start(screen = '1024x768x24'): Promise<Xvfb> {
    // -displayfd lets the server pick a free display number and write it back.
    const child = spawn(
      'Xvfb',
      ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp', '-br', '-noreset'],
      {
        stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
      },
    );
    return new Promise((resolve, reject) => {
      let text = '';
      child.once('error', reject);
      child.once('exit', () => reject(new Error('Xvfb ended before it reported its display')));
      (child.stdio[3] as NodeJS.ReadableStream).on('data', (chunk: Buffer) => {
        text += chunk.toString();
        if (text.includes('\n')) resolve(new Xvfb(child, `:${text.trim()}`));
      });
    });
  }

  /** An environment for programs on this display. */
  get env(): NodeJS.ProcessEnv {
    return { ...process.env, DISPLAY: this.display };
  }

  stop(): Promise<void> {
    return stopChild(this.child);
  }
}

/** The project's test X client: one window of known content. */
export class TestWindow {
  private constructor(
    private readonly child: ChildProcess,
    readonly output: LineReader,
  ) {}

  static async open(xvfb: Xvfb, args: string[]): Promise<TestWindow> {
    const child = spawn(testWindowBinary(), args, {
      env: xvfb.env,
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    const window = new TestWindow(child, new LineReader(child.stdout!));
    const ready = await window.output.next();
    if (!ready.startsWith('ready ')) throw new Error(`zentu-testwin said ${ready}`);
    return window;
  }

  /** Repaints the window in one colour; resolves once it is on screen. */
  async setColor(rgbHex: string): Promise<void> {
    this.child.stdin!.write(`color ${rgbHex}\n`);
    const answer = await this.output.next();
    if (answer !== 'done') throw new Error(`zentu-testwin said ${answer}`);
  }

  close(): Promise<void> {
    this.child.stdin!.end('quit\n');
    return stopChild(this.child);
  }
}
