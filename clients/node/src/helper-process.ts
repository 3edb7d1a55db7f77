// One running helper in server mode: its pipes, its reply frames and lines, and its end.

import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { ZentuError } from './errors.js';
import { ReplyFrameParser } from './frame-parser.js';
import { StderrLines } from './stderr-lines.js';

export interface HelperEnd {
  exitCode: number | null;
  signal: NodeJS.Signals | null;
}

export interface HelperHandlers {
  onPayload(payload: Buffer): void;
  onLine(line: string): void;
  /** The reply stream cannot be read any further (a length that cannot be right). */
  onProtocolError(error: ZentuError): void;
  /** The process has ended and both of its output pipes are drained. */
  onEnd(end: HelperEnd): void;
}

export interface HelperSpawnOptions {
  binaryPath: string;
  args: string[];
  env?: NodeJS.ProcessEnv | undefined;
  maxPayloadBytes?: number | undefined;
}

export class HelperProcess {
  readonly stderr: StderrLines;
  private readonly parser: ReplyFrameParser;
  private ended: HelperEnd | undefined;
  private readonly endWaiters: Array<() => void> = [];
  private broken = false;

  private constructor(
    private readonly child: ChildProcessWithoutNullStreams,
    options: HelperSpawnOptions,
    private readonly handlers: HelperHandlers,
  ) {
    this.parser = new ReplyFrameParser(options.maxPayloadBytes);
    this.stderr = new StderrLines((line) => handlers.onLine(line));
    child.stdout.on('data', (chunk: Buffer) => this.onStdout(chunk));
    child.stderr.on('data', (chunk: Buffer) => this.stderr.push(chunk));
    child.stderr.on('end', () => this.stderr.end());
    // A helper that dies makes writes fail with EPIPE; its end is reported by 'close' below.
    child.stdin.on('error', () => {});
    child.on('close', (exitCode, signal) => {
      this.ended = { exitCode, signal };
      for (const wake of this.endWaiters.splice(0)) wake();
      handlers.onEnd(this.ended);
    });
  }

  /** Starts the helper; rejects with ERR_HELPER_NOT_FOUND when it cannot be executed. */
  static start(options: HelperSpawnOptions, handlers: HelperHandlers): Promise<HelperProcess> {
    return new Promise((resolve, reject) => {
      const child = spawn(options.binaryPath, options.args, {
        stdio: ['pipe', 'pipe', 'pipe'],
        env: options.env ?? process.env,
      });
      const onError = (error: NodeJS.ErrnoException) => {
        reject(
          new ZentuError(
            'ERR_HELPER_NOT_FOUND',
            `cannot run ${options.binaryPath}: ${error.message}`,
            {
              cause: error,
            },
          ),
        );
      };
      child.once('error', onError);
      child.once('spawn', () => {
        child.off('error', onError);
        // Later errors (a failed kill) carry nothing the end report does not.
        child.on('error', () => {});
        resolve(new HelperProcess(child, options, handlers));
      });
    });
  }

  get pid(): number | undefined {
    return this.child.pid;
  }

  get hasEnded(): boolean {
    return this.ended !== undefined;
  }

  /** How the process ended, once it has. */
  get end(): HelperEnd | undefined {
    return this.ended;
  }

  /** Whether a command line can be written now. */
  get writable(): boolean {
    return !this.ended && !this.broken && this.child.stdin.writable;
  }

  write(line: string): void {
    this.child.stdin.write(`${line}\n`);
  }

  /** Ends standard input: the helper answers what it has read and exits. */
  endInput(): void {
    this.child.stdin.end();
  }

  kill(signal: NodeJS.Signals = 'SIGKILL'): void {
    if (!this.ended) this.child.kill(signal);
  }

  /** Resolves true once the process has ended, or false after `timeoutMs`. */
  waitEnd(timeoutMs: number): Promise<boolean> {
    if (this.ended) return Promise.resolve(true);
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve(false), timeoutMs);
      this.endWaiters.push(() => {
        clearTimeout(timer);
        resolve(true);
      });
    });
  }

  /** Lets the host exit while nothing is asked of the helper (or keeps it alive while something is). */
  keepHostAlive(alive: boolean): void {
    const handles = [this.child, this.child.stdin, this.child.stdout, this.child.stderr];
    for (const handle of handles as Array<{ ref?(): void; unref?(): void }>) {
      if (alive) handle.ref?.();
      else handle.unref?.();
    }
  }

  private onStdout(chunk: Buffer): void {
    if (this.broken) return;
    try {
      this.parser.push(chunk, (payload) => this.handlers.onPayload(payload));
    } catch (error) {
      this.broken = true;
      this.handlers.onProtocolError(
        error instanceof ZentuError
          ? error
          : new ZentuError('ERR_PROTOCOL', String(error), { cause: error }),
      );
    }
  }
}
