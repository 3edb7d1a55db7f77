// A scrolling capture the host drives: started with scrollcapturestart, it runs in the helper
// while the host asks for its progress (scrollcapturestatus), a preview of its newest rows, and
// ends it with scrollcapturestop or waits for its end with scrollcapturewait.

import type { CallOptions } from './client.js';
import {
  scrollCaptureStatusCommand,
  scrollCaptureStopCommand,
  scrollCaptureWaitCommand,
} from './command-line.js';
import { ZentuError } from './errors.js';
import {
  scrollCaptureEnds,
  textChunk,
  type ScrollCaptureEnd,
  type ScrollCaptureResult,
} from './scroll-capture-record.js';

/** Where a scrolling capture the host drives has got to. */
export interface ScrollCaptureStatus {
  /** 'none' once its result was taken (or before any start). */
  state: 'running' | 'ended' | 'failed' | 'none';
  /** The capture has its first frame: what the region shows from now on is captured. */
  started: boolean;
  /** Wheel turns taken so far (in follow mode, the movements placed). */
  steps: number;
  /** Rows stitched so far (the frozen footer is added at the end). */
  rows: number;
  /** The most rows the image may hold: the capture ends with 'heightLimit' there. */
  maxRows: number;
  /** Whether the last turn's seam was verified, and how many rows it moved. */
  verified: boolean;
  lastShift: number;
  /** Bytes of the PNG written so far. */
  encodedBytes: number;
  /** Once ended: how. */
  stoppedBecause?: ScrollCaptureEnd;
  /** Once failed: why. */
  error?: string;
}

/** The PNG of the newest stitched rows, and the status it was taken with. */
export interface ScrollCapturePreview {
  png: Buffer;
  status: ScrollCaptureStatus;
}

export const progressKeyword = 'zentu-scroll-progress';

const states: readonly ScrollCaptureStatus['state'][] = ['running', 'ended', 'failed', 'none'];

function protocolError(text: string): ZentuError {
  return new ZentuError('ERR_PROTOCOL', `scrollcapturestatus reply: ${text}`);
}

const count = (value: unknown) => (Number.isInteger(value) ? (value as number) : undefined);

/** Reads a status reply's line of JSON; throws ERR_PROTOCOL for anything else. */
export function decodeScrollCaptureStatus(text: string): ScrollCaptureStatus {
  let record: Record<string, unknown>;
  try {
    record = (JSON.parse(text) ?? {}) as Record<string, unknown>;
  } catch {
    throw protocolError(`not JSON: ${text}`);
  }
  const state = record['state'] as ScrollCaptureStatus['state'];
  if (!states.includes(state)) throw protocolError(`no state: ${text}`);
  const status: ScrollCaptureStatus = {
    state,
    started: record['started'] === true,
    steps: count(record['steps']) ?? 0,
    rows: count(record['rows']) ?? 0,
    maxRows: count(record['maxRows']) ?? 0,
    verified: record['verified'] === true,
    lastShift: count(record['lastShift']) ?? 0,
    encodedBytes: count(record['encodedBytes']) ?? 0,
  };
  const stoppedBecause = record['stoppedBecause'];
  if (stoppedBecause !== undefined) {
    if (!scrollCaptureEnds.includes(stoppedBecause as ScrollCaptureEnd)) {
      throw protocolError(`unknown end: ${text}`);
    }
    status.stoppedBecause = stoppedBecause as ScrollCaptureEnd;
  }
  if (typeof record['error'] === 'string') status.error = record['error'];
  return status;
}

/** Reads a preview reply: the PNG, its status in the progress text chunk. */
export function decodeScrollCapturePreview(png: Buffer): ScrollCapturePreview {
  const text = textChunk(png, progressKeyword);
  if (text === undefined) throw protocolError('the preview carries no status');
  return { png, status: decodeScrollCaptureStatus(text) };
}

/** What a session needs of the client: one command sent, its reply's payload. */
export type SessionSend = (line: string, options: CallOptions) => Promise<Buffer>;

// The wait for a capture with no turn limit may take minutes: a long page, a slow application.
const defaultWaitTimeoutMs = 600_000;
// Stop ends the capture before its next turn: at most one turn's settle waits.
const defaultStopTimeoutMs = 30_000;
const defaultPollIntervalMs = 250;

/**
 * A scrolling capture running in the helper, from startScrollCapture(). Its methods are the
 * helper's session commands; stop() and wait() resolve with the PNG and end the session.
 */
export class ScrollCaptureSession {
  constructor(
    private readonly send: SessionSend,
    private readonly decodeResult: (png: Buffer) => ScrollCaptureResult,
  ) {}

  /** The progress so far. */
  async status(options: CallOptions = {}): Promise<ScrollCaptureStatus> {
    const payload = await this.send(scrollCaptureStatusCommand(), options);
    return decodeScrollCaptureStatus(payload.toString('utf8'));
  }

  /** A PNG of the newest stitched rows (at most 240) with the status; ERR_HELPER_REPLY before any. */
  async preview(options: CallOptions = {}): Promise<ScrollCapturePreview> {
    return decodeScrollCapturePreview(await this.send(scrollCaptureStatusCommand(true), options));
  }

  /** Ends the capture before its next turn: the PNG of what it verified ('stoppedByHost'). */
  async stop(options: CallOptions = {}): Promise<ScrollCaptureResult> {
    const payload = await this.send(scrollCaptureStopCommand(), {
      ...options,
      timeoutMs: options.timeoutMs ?? defaultStopTimeoutMs,
    });
    return this.decodeResult(payload);
  }

  /** Waits for the capture to end by itself: its PNG. */
  async wait(options: CallOptions = {}): Promise<ScrollCaptureResult> {
    const payload = await this.send(scrollCaptureWaitCommand(), {
      ...options,
      timeoutMs: options.timeoutMs ?? defaultWaitTimeoutMs,
    });
    return this.decodeResult(payload);
  }

  /**
   * Polls the status until the capture ends by itself or the signal aborts (then it stops it),
   * telling each new status; resolves with the result either way.
   */
  async follow(options: ProgressOptions = {}): Promise<ScrollCaptureResult> {
    const interval = options.pollIntervalMs ?? defaultPollIntervalMs;
    let told = '';
    for (;;) {
      if (options.signal?.aborted) return this.stop();
      const status = await this.status();
      const key = `${status.steps}/${status.rows}/${status.state}`;
      if (key !== told) {
        told = key;
        options.onProgress?.(status);
      }
      if (status.state !== 'running') return this.wait();
      await pause(interval, options.signal);
    }
  }
}

// Waits the interval, or less when the signal aborts.
function pause(ms: number, signal: AbortSignal | undefined): Promise<void> {
  return new Promise((resolve) => {
    if (signal?.aborted) return resolve();
    const done = () => {
      clearTimeout(timer);
      signal?.removeEventListener('abort', done);
      resolve();
    };
    const timer = setTimeout(done, ms);
    signal?.addEventListener('abort', done, { once: true });
  });
}

/** Options of a capture that reports its progress and ends on an AbortSignal. */
export interface ProgressOptions {
  /** Aborting stops the capture; the promise then resolves with what it verified ('stoppedByHost'). */
  signal?: AbortSignal;
  /** Called with each new status while the capture runs. */
  onProgress?: (status: ScrollCaptureStatus) => void;
  /** How often the status is asked for (default 250 ms). */
  pollIntervalMs?: number;
}
