// Keeps command lines and their replies in step. The helper answers strictly in order, one reply
// per line, so one command is on the wire at a time; a command that times out or is aborted after
// it was written rejects at once but keeps its place until its late reply arrives (or the helper
// is replaced), so that reply is never taken for the next command's.

import { ZentuError } from './errors.js';

/** What the channel needs from the helper it talks to. */
export interface ChannelIo {
  /** Whether a helper is there to take a line now. */
  canWrite(): boolean;
  /** Writes one command line (without its line feed). */
  write(line: string): void;
  /** A mark for "what the helper says from now on", taken as a command is written. */
  stderrMark(): number;
  /** The helper's reason for an error reply to the command written at `mark`. */
  errorReason(mark: number): Promise<string>;
  /** The written command's reply is overdue past the hard deadline: replace the helper. */
  replyOverdue(line: string): void;
}

export interface SubmitOptions {
  timeoutMs: number;
  /** How long after writing the reply may take before the helper is given up on. */
  hardTimeoutMs: number;
  signal?: AbortSignal | undefined;
  /** Checked right before the line is written; an error rejects the command unwritten. */
  precondition?: (() => ZentuError | undefined) | undefined;
}

/** A reply, with the mark of standard error taken when its command was written. */
export interface Reply {
  payload: Buffer;
  stderrMark: number;
}

interface Command {
  line: string;
  options: SubmitOptions;
  resolve: (reply: Reply) => void;
  reject: (error: unknown) => void;
  settled: boolean;
  timer: NodeJS.Timeout;
  hardTimer?: NodeJS.Timeout;
  stderrMark: number;
  onAbort?: () => void;
}

/** Commands in order: those not yet written, and the one whose reply is awaited. */
export class CommandChannel {
  private readonly waiting: Command[] = [];
  private written: Command | undefined;
  // An error reply's reason is being read: the next line waits so its lines are not mixed in.
  private readingReason = false;
  private idleWaiters: Array<() => void> = [];

  constructor(private readonly io: ChannelIo) {}

  /** Resolves once no command is waiting or on the wire. */
  idle(): Promise<void> {
    if (this.outstanding === 0) return Promise.resolve();
    return new Promise((resolve) => this.idleWaiters.push(resolve));
  }

  /** Commands submitted whose replies have not been taken yet (settled or not). */
  get outstanding(): number {
    return this.waiting.length + (this.written ? 1 : 0) + (this.readingReason ? 1 : 0);
  }

  /** Sends a line; resolves with the reply's payload, which is never empty (that is an error). */
  submit(line: string, options: SubmitOptions): Promise<Reply> {
    return new Promise<Reply>((resolve, reject) => {
      if (options.signal?.aborted) {
        reject(options.signal.reason);
        return;
      }
      const command: Command = {
        line,
        options,
        resolve,
        reject,
        settled: false,
        stderrMark: 0,
        timer: setTimeout(
          () =>
            this.giveUp(
              command,
              new ZentuError('ERR_TIMEOUT', `${line}: no reply within ${options.timeoutMs} ms`),
            ),
          options.timeoutMs,
        ),
      };
      if (options.signal) {
        const signal = options.signal;
        command.onAbort = () => this.giveUp(command, signal.reason);
        signal.addEventListener('abort', command.onAbort, { once: true });
      }
      this.waiting.push(command);
      this.pump();
    });
  }

  /** A reply frame's payload arrived; it answers the written command. */
  receive(payload: Buffer): void {
    const command = this.written;
    if (!command) {
      throw new ZentuError(
        'ERR_PROTOCOL',
        `a reply of ${payload.length} bytes arrived for no command`,
      );
    }
    this.written = undefined;
    clearTimeout(command.hardTimer);
    if (payload.length > 0) {
      this.settle(command, () => command.resolve({ payload, stderrMark: command.stderrMark }));
      this.pump();
      return;
    }
    this.readingReason = true;
    void this.io.errorReason(command.stderrMark).then((reason) => {
      this.readingReason = false;
      this.settle(command, () =>
        command.reject(
          new ZentuError('ERR_HELPER_REPLY', `${command.line}: ${reason}`, { reason }),
        ),
      );
      this.pump();
    });
  }

  /**
   * The helper is gone: the written command (if any) fails with `error`; commands not yet written
   * wait for the next helper, or fail too when `keepWaiting` is false.
   */
  helperGone(error: ZentuError, keepWaiting: boolean): void {
    const command = this.written;
    this.written = undefined;
    if (command) {
      clearTimeout(command.hardTimer);
      this.settle(command, () => command.reject(error));
    }
    if (!keepWaiting) {
      for (const waiting of this.waiting.splice(0)) {
        this.settle(waiting, () => waiting.reject(error));
      }
    }
    this.wakeIdleWaiters();
  }

  /** Writes the next command when the helper is free; call again when a new helper is ready. */
  pump(): void {
    while (!this.written && !this.readingReason && this.waiting.length > 0 && this.io.canWrite()) {
      const command = this.waiting.shift()!;
      const refused = command.options.precondition?.();
      if (refused) {
        this.settle(command, () => command.reject(refused));
        continue;
      }
      command.stderrMark = this.io.stderrMark();
      this.written = command;
      const hardMs = Math.max(command.options.hardTimeoutMs, command.options.timeoutMs);
      command.hardTimer = setTimeout(() => {
        if (this.written === command) this.io.replyOverdue(command.line);
      }, hardMs);
      command.hardTimer.unref();
      this.io.write(command.line);
    }
    this.wakeIdleWaiters();
  }

  private wakeIdleWaiters(): void {
    if (this.outstanding > 0) return;
    for (const wake of this.idleWaiters.splice(0)) wake();
  }

  // Rejects a command early. One not yet written leaves the queue; a written one stays in place.
  private giveUp(command: Command, error: unknown): void {
    const at = this.waiting.indexOf(command);
    if (at >= 0) this.waiting.splice(at, 1);
    this.settle(command, () => command.reject(error));
    this.wakeIdleWaiters();
  }

  private settle(command: Command, finish: () => void): void {
    if (command.settled) return;
    command.settled = true;
    clearTimeout(command.timer);
    if (command.onAbort) command.options.signal?.removeEventListener('abort', command.onAbort);
    finish();
  }
}
