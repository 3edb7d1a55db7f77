// ZentuCapture: one helper in server mode behind a typed Promise API, restarted when it crashes.

import { EventEmitter } from 'node:events';
import { locateBinary } from './binary-path.js';
import { CommandChannel, type Reply } from './command-channel.js';
import {
  scrollCaptureCommand,
  scrollCaptureStartCommand,
  scrollCommand,
  scrollFrameCommand,
  screenshotCommand,
  setScrollReferenceCommand,
  streamFrameCommand,
  streamStartCommand,
  streamStopCommand,
  type FrameFormat,
  type ScreenshotArgs,
  type ScrollCaptureArgs,
  type ScrollCaptureStartArgs,
  type ScrollArgs,
  type StreamStartArgs,
} from './command-line.js';
import { helperExitedError, ZentuError, type HelperExit } from './errors.js';
import { HelperProcess, type HelperEnd } from './helper-process.js';
import { decodeCapabilityReport, type CapabilityReport } from './capability-report.js';
import { decodeScrollCapture, type ScrollCaptureResult } from './scroll-capture-record.js';
import { ScrollCaptureSession, type ProgressOptions } from './scroll-capture-session.js';
import { decodeScrollFrame, type ScrollFrame } from './scroll-record.js';
import { isStreamNotice, lineText, pickErrorReason, streamNoticeOf } from './stderr-lines.js';
import { RestartBudget, type RestartPolicy } from './restart-budget.js';

export interface StartOptions {
  /** The helper executable; else ZENTU_CAPTURE_PATH, else `zentu-capture` on PATH. */
  binaryPath?: string;
  /** How long a call waits for its reply before it rejects with ERR_TIMEOUT (default 10000). */
  commandTimeoutMs?: number;
  /** How long a written command's reply may be late before the helper is replaced (default 30000). */
  hardTimeoutMs?: number;
  /** Restarts after a crash: false for none; default at most 3 within 60 s. */
  restart?: boolean | RestartPolicy;
  /** The helper's environment (default: this process's); DISPLAY chooses the X display. */
  env?: NodeJS.ProcessEnv;
  /** How long close() waits for the helper to exit before it terminates it (default 3000). */
  closeTimeoutMs?: number;
}

/** Options every call takes. */
export interface CallOptions {
  signal?: AbortSignal;
  /** Overrides `commandTimeoutMs` for this call. */
  timeoutMs?: number;
}

export interface FrameOptions extends CallOptions {
  format?: FrameFormat;
}

/** Told with the 'restart' event: how the old helper ended and whether a stream went with it. */
export interface RestartInfo extends HelperExit {
  streamLost: boolean;
}

export interface ZentuCaptureEvents {
  /** A line the helper wrote to standard error, without its "zentu-capture: " prefix. */
  notice: [text: string];
  /** The helper ended unexpectedly and a new one was started. */
  restart: [info: RestartInfo];
  /** The helper ended for good: after close(), or when the restart budget ran out. */
  exit: [exit: HelperExit];
}

const defaultCommandTimeoutMs = 10_000;
const defaultHardTimeoutMs = 30_000;
// A scrolling capture turns the wheel up to 100 times and waits for the window to settle each time.
const defaultScrollCaptureTimeoutMs = 120_000;
const defaultCloseTimeoutMs = 3_000;
const terminateGraceMs = 1_000;
const maxTimerMs = 0x7fff_ffff;

type StreamState = { kind: 'none' } | { kind: 'running' } | { kind: 'lost'; error: ZentuError };

type LifeState =
  | { kind: 'running' }
  | { kind: 'closing' }
  | { kind: 'closed' }
  | { kind: 'failed'; error: ZentuError };

export class ZentuCapture extends EventEmitter {
  private helper: HelperProcess | undefined;
  private readonly channel: CommandChannel;
  private readonly restarts: RestartBudget;
  private stream: StreamState = { kind: 'none' };
  private life: LifeState = { kind: 'running' };
  private closing: Promise<void> | undefined;

  private constructor(
    private readonly binaryPath: string,
    private readonly options: StartOptions,
  ) {
    super();
    this.restarts = new RestartBudget(options.restart);
    this.channel = new CommandChannel({
      canWrite: () => this.helper?.writable === true,
      write: (line) => this.helper!.write(line),
      stderrMark: () => this.helper?.stderr.count ?? 0,
      errorReason: (mark) => this.errorReason(mark),
      replyOverdue: () => this.helper?.kill('SIGKILL'),
    });
  }

  /** Starts the helper in server mode. Rejects with ERR_HELPER_NOT_FOUND when it cannot run. */
  static async start(options: StartOptions = {}): Promise<ZentuCapture> {
    for (const name of ['commandTimeoutMs', 'hardTimeoutMs', 'closeTimeoutMs'] as const) {
      checkTimerMs(name, options[name]);
    }
    const client = new ZentuCapture(locateBinary(options.binaryPath, options.env), options);
    client.helper = await client.spawnHelper();
    return client;
  }

  /** The process id of the helper now running. */
  get pid(): number | undefined {
    return this.helper?.pid;
  }

  /** A PNG of a display (the main display by default), at its own size or the one given. */
  async screenshot(args: ScreenshotArgs & CallOptions = {}): Promise<Buffer> {
    return this.captureStoppingStream(screenshotCommand(args), args);
  }

  /**
   * One tall PNG of a scrolling region: the helper parks the pointer near the region's right
   * edge, turns the wheel there until the content ends (or `maxSteps`), and stitches the verified
   * frames. `stoppedBecause` says how it ended: only 'endOfContent' is the whole page. Rejects
   * with ERR_HELPER_REPLY (the reason from the helper's line) when the capture failed, a wheel turn
   * that was not delivered included. Its default timeout is two minutes, or `commandTimeoutMs`
   * when that is longer.
   */
  async scrollCapture(args: ScrollCaptureArgs & CallOptions): Promise<ScrollCaptureResult> {
    const timeoutMs = args.timeoutMs ?? Math.max(this.timeoutOf({}), defaultScrollCaptureTimeoutMs);
    const png = await this.captureStoppingStream(scrollCaptureCommand(args), {
      ...args,
      timeoutMs,
    });
    return decodeScrollCapture(png);
  }

  /**
   * Starts a scrolling capture that runs in the helper while the host asks for its progress and
   * stops it when it likes: resolves once the helper has taken it (a running stream is stopped
   * first), with the session. Without `maxSteps` the turns are not limited: the page ends at its
   * end, at the height limit (`maxRows` of the status), or at stop(). Rejects with
   * ERR_HELPER_REPLY while another one runs.
   */
  async startScrollCapture(
    args: ScrollCaptureStartArgs & CallOptions,
  ): Promise<ScrollCaptureSession> {
    await this.captureStoppingStream(scrollCaptureStartCommand(args), args);
    return new ScrollCaptureSession(
      async (line, options) => (await this.send(line, options)).payload,
      decodeScrollCapture,
    );
  }

  /**
   * A scrolling capture that tells its progress and ends when the signal aborts: resolves with
   * the whole page, or with what it verified before the abort ('stoppedByHost').
   */
  async scrollCaptureWithProgress(
    args: ScrollCaptureStartArgs & ProgressOptions,
  ): Promise<ScrollCaptureResult> {
    const { signal, onProgress, pollIntervalMs, ...region } = args;
    const session = await this.startScrollCapture(region);
    return session.follow({ signal, onProgress, pollIntervalMs });
  }

  /** Turns the wheel at a root point; a negative amount scrolls towards later content. */
  async scroll(args: ScrollArgs & CallOptions): Promise<void> {
    expectOk(await this.send(scrollCommand(args), args), 'scroll');
  }

  /**
   * Starts a live stream of a display rectangle; resolves once the helper reports frames flowing,
   * and rejects with ERR_HELPER_REPLY when it reports that the start failed.
   */
  async streamStart(args: StreamStartArgs & CallOptions): Promise<void> {
    const line = streamStartCommand(args);
    const started = Date.now();
    const reply = await this.send(line, args);
    expectOk(reply, 'streamstart');
    this.stream = { kind: 'running' };
    const timeoutMs = this.timeoutOf(args) - (Date.now() - started);
    await this.waitStreamOutcome(reply.stderrMark, Math.max(0, timeoutMs), args.signal);
  }

  /** The newest stream frame as PNG (or JPEG). */
  async streamFrame(args: FrameOptions = {}): Promise<Buffer> {
    return (await this.send(streamFrameCommand(args.format), args, true)).payload;
  }

  /** Makes the newest stream frame the reference that the next scrollFrame measures against. */
  async setScrollReference(options: CallOptions = {}): Promise<void> {
    expectOk(await this.send(setScrollReferenceCommand(), options, true), 'scrollframesetprev');
  }

  /** The newest frame, measured against the reference frame; it becomes the next reference. */
  async scrollFrame(args: FrameOptions = {}): Promise<ScrollFrame> {
    return decodeScrollFrame(
      (await this.send(scrollFrameCommand(args.format), args, true)).payload,
    );
  }

  /** What this desktop lets the helper do now (this helper's grants included); no dialog, no input. */
  async capabilities(options: CallOptions = {}): Promise<CapabilityReport> {
    return decodeCapabilityReport(
      (await this.send('capabilities', options)).payload.toString('utf8'),
    );
  }

  /** Stops the stream (also when none runs). */
  async streamStop(options: CallOptions = {}): Promise<void> {
    const reply = await this.send(streamStopCommand(), options);
    expectOk(reply, 'streamstop');
    this.stream = { kind: 'none' };
  }

  /**
   * Lets the calls already made finish, ends the helper's standard input and waits for it to
   * exit; a helper that does not is terminated, then killed.
   */
  close(): Promise<void> {
    this.closing ??= this.closeNow();
    return this.closing;
  }

  async [Symbol.asyncDispose](): Promise<void> {
    await this.close();
  }

  override on<E extends keyof ZentuCaptureEvents>(
    event: E,
    listener: (...args: ZentuCaptureEvents[E]) => void,
  ): this;
  override on(event: string | symbol, listener: (...args: any[]) => void): this {
    return super.on(event, listener);
  }

  override once<E extends keyof ZentuCaptureEvents>(
    event: E,
    listener: (...args: ZentuCaptureEvents[E]) => void,
  ): this;
  override once(event: string | symbol, listener: (...args: any[]) => void): this {
    return super.once(event, listener);
  }

  // The helper stops a running stream before these captures, whether they work or not.
  private async captureStoppingStream(line: string, options: CallOptions): Promise<Buffer> {
    const streamStopped = () => {
      if (this.stream.kind === 'running') this.stream = { kind: 'none' };
    };
    try {
      const reply = await this.send(line, options);
      streamStopped();
      return reply.payload;
    } catch (error) {
      if (error instanceof ZentuError && error.code === 'ERR_HELPER_REPLY') streamStopped();
      throw error;
    }
  }

  private timeoutOf(options: CallOptions): number {
    checkTimerMs('timeoutMs', options.timeoutMs);
    return options.timeoutMs ?? this.options.commandTimeoutMs ?? defaultCommandTimeoutMs;
  }

  private send(line: string, options: CallOptions, needsStream = false): Promise<Reply> {
    if (this.life.kind === 'failed') return Promise.reject(this.life.error);
    if (this.life.kind !== 'running') {
      return Promise.reject(
        new ZentuError('ERR_HELPER_EXITED', `${line}: the client is closed`, {
          exitCode: null,
          signal: null,
          stderrTail: [],
        }),
      );
    }
    return this.channel.submit(line, {
      timeoutMs: this.timeoutOf(options),
      hardTimeoutMs: this.options.hardTimeoutMs ?? defaultHardTimeoutMs,
      signal: options.signal,
      // A stream that went down with a crashed helper is not started again behind the host's back.
      precondition: needsStream
        ? () => (this.stream.kind === 'lost' ? this.stream.error : undefined)
        : undefined,
    });
  }

  private spawnHelper(): Promise<HelperProcess> {
    let spawned: HelperProcess | undefined;
    return HelperProcess.start(
      { binaryPath: this.binaryPath, args: ['--server'], env: this.options.env },
      {
        onPayload: (payload) => this.channel.receive(payload),
        onLine: (line) => this.emit('notice', lineText(line)),
        onProtocolError: (error) => {
          this.channel.helperGone(error, true);
          this.helper?.kill('SIGKILL');
        },
        onEnd: (end) => {
          if (spawned !== undefined && spawned === this.helper) this.onHelperEnd(spawned, end);
        },
      },
    ).then((helper) => {
      spawned = helper;
      // The host may exit while the helper idles; a call in progress keeps it alive by its timer.
      helper.keepHostAlive(false);
      return helper;
    });
  }

  private onHelperEnd(helper: HelperProcess, end: HelperEnd): void {
    const exit: HelperExit = { ...end, stderrTail: helper.stderr.tail() };
    if (this.life.kind !== 'running') {
      this.channel.helperGone(helperExitedError('the helper ended while closing', exit), false);
      return;
    }
    const streamLost = this.stream.kind === 'running';
    if (streamLost) {
      this.stream = {
        kind: 'lost',
        error: helperExitedError(
          'the helper ended and its stream with it; start the stream again',
          exit,
        ),
      };
    }
    if (!this.restarts.take()) {
      const error = helperExitedError(`the helper ended; ${this.restarts.describe()}`, exit);
      this.life = { kind: 'failed', error };
      this.helper = undefined;
      this.channel.helperGone(error, false);
      this.emit('exit', exit);
      return;
    }
    this.channel.helperGone(helperExitedError('the helper ended before it replied', exit), true);
    this.helper = undefined;
    this.spawnHelper().then(
      (next) => {
        // A close() in the meantime still lets the calls made before it finish on this helper.
        if (this.life.kind === 'closed') {
          next.endInput();
          return;
        }
        this.helper = next;
        this.emit('restart', { ...exit, streamLost });
        this.channel.pump();
      },
      (error: ZentuError) => {
        this.life = { kind: 'failed', error };
        this.channel.helperGone(error, false);
        this.emit('exit', exit);
      },
    );
  }

  // The helper writes an error's line before its reply, but the two pipes are read separately:
  // the line may still be on its way when the reply is read. It was written first, so it is at
  // most a turn of the event loop behind; a short wait covers a busy loop.
  private async errorReason(mark: number): Promise<string> {
    const helper = this.helper;
    if (!helper) return 'no reason given';
    const deadline = Date.now() + 200;
    for (;;) {
      await new Promise((resolve) => setImmediate(resolve));
      const reason = pickErrorReason(helper.stderr.since(mark).filter((line) => line !== ''));
      if (reason !== undefined && !isStreamNotice(reason)) return reason;
      if (Date.now() >= deadline) return reason ?? 'no reason given';
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  }

  private waitStreamOutcome(mark: number, timeoutMs: number, signal?: AbortSignal): Promise<void> {
    const outcome = (text: string): ZentuError | 'started' | undefined => {
      switch (streamNoticeOf(text)) {
        case 'started':
          return 'started';
        case 'start-failed':
          return new ZentuError('ERR_HELPER_REPLY', `streamstart: ${text}`, { reason: text });
        default:
          return undefined;
      }
    };
    const already = this.helper?.stderr
      .since(mark)
      .map(lineText)
      .map(outcome)
      .find((o) => o);
    return new Promise<void>((resolve, reject) => {
      const finish = (result: ZentuError | 'started' | unknown) => {
        clearTimeout(timer);
        this.off('notice', onNotice);
        this.off('restart', onGone);
        this.off('exit', onGone);
        signal?.removeEventListener('abort', onAbort);
        if (result === 'started') resolve();
        else {
          if (this.stream.kind === 'running' && result instanceof ZentuError)
            this.stream = { kind: 'none' };
          reject(result);
        }
      };
      const onNotice = (text: string) => {
        const result = outcome(text);
        if (result) finish(result);
      };
      const onGone = () =>
        finish(
          this.stream.kind === 'lost'
            ? this.stream.error
            : new ZentuError('ERR_HELPER_EXITED', 'the helper ended'),
        );
      const onAbort = () => finish(signal!.reason);
      const timer = setTimeout(
        () =>
          finish(
            new ZentuError(
              'ERR_TIMEOUT',
              `streamstart: no report of the stream within ${timeoutMs} ms`,
            ),
          ),
        timeoutMs,
      );
      if (already) return finish(already);
      this.on('notice', onNotice);
      this.on('restart', onGone);
      this.on('exit', onGone);
      signal?.addEventListener('abort', onAbort, { once: true });
    });
  }

  private async closeNow(): Promise<void> {
    if (this.life.kind === 'running') this.life = { kind: 'closing' };
    await this.channel.idle();
    const helper = this.helper;
    if (helper && !helper.hasEnded) {
      helper.endInput();
      if (!(await helper.waitEnd(this.options.closeTimeoutMs ?? defaultCloseTimeoutMs))) {
        helper.kill('SIGTERM');
        if (!(await helper.waitEnd(terminateGraceMs))) {
          helper.kill('SIGKILL');
          await helper.waitEnd(terminateGraceMs);
        }
      }
    }
    if (this.life.kind === 'closing') {
      this.life = { kind: 'closed' };
      this.emit('exit', {
        exitCode: helper?.end?.exitCode ?? null,
        signal: helper?.end?.signal ?? null,
        stderrTail: helper?.stderr.tail() ?? [],
      });
    }
  }
}

// Node's timers take at most 2^31 - 1 ms and fire at once for anything beyond.
function checkTimerMs(name: string, value: number | undefined): void {
  if (value === undefined) return;
  if (!Number.isInteger(value) || value <= 0 || value > maxTimerMs) {
    throw new RangeError(`${name} must be an integer in 1..${maxTimerMs}, got ${value}`);
  }
}

function expectOk(reply: Reply, command: string): void {
  if (reply.payload.length !== 1 || reply.payload[0] !== 1) {
    throw new ZentuError(
      'ERR_PROTOCOL',
      `${command}: expected an ok reply, got ${reply.payload.length} bytes`,
    );
  }
}
