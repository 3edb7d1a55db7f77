// The helper's other modes: each runs the binary once with one option and reads its output.

import { spawn } from 'node:child_process';
import { locateBinary } from './binary-path.js';
import { decodeCapabilityReport, type CapabilityReport } from './capability-report.js';
import { ZentuError } from './errors.js';
import { lineText } from './stderr-lines.js';

export interface OneShotOptions {
  /** The helper executable; else ZENTU_CAPTURE_PATH, else `zentu-capture` on PATH. */
  binaryPath?: string;
  /** The helper's environment (default: this process's). */
  env?: NodeJS.ProcessEnv;
  /** Default 10000. */
  timeoutMs?: number;
  signal?: AbortSignal;
}

/** A window of another application, in root pixels with its frame. */
export interface WindowInfo {
  name: string;
  title: string;
  x: number;
  y: number;
  w: number;
  h: number;
}

/** A display; `id` is what `displayId` takes. */
export interface DisplayInfo {
  id: number;
  name: string;
  x: number;
  y: number;
  w: number;
  h: number;
  primary: boolean;
  /** Pixels of the display per layout pixel (2 on a Wayland output scaled by 2); helpers before
   * scale support leave it out. */
  scale?: number;
  /** The scale the desktop draws its interface at (2 in GNOME's physical layout mode at 2). */
  uiScale?: number;
  /** The display's size in its own pixels. */
  pw?: number;
  ph?: number;
  /** The X screen whose root the coordinates are in (0 on Wayland). */
  screen?: number;
}

const defaultTimeoutMs = 10_000;
// Enough for any window list; more is a helper gone wrong.
const maxOutputBytes = 16 * 1024 * 1024;

interface RunResult {
  stdout: string;
  stderrLines: string[];
}

function runHelper(option: string, options: OneShotOptions): Promise<RunResult> {
  const binaryPath = locateBinary(options.binaryPath, options.env);
  const timeoutMs = options.timeoutMs ?? defaultTimeoutMs;
  return new Promise((resolve, reject) => {
    if (options.signal?.aborted) return reject(options.signal.reason);
    const child = spawn(binaryPath, [option], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: options.env ?? process.env,
    });
    const stdout: Buffer[] = [];
    const stderr: Buffer[] = [];
    let outputBytes = 0;
    let failure: unknown;
    const fail = (error: unknown) => {
      failure ??= error;
      child.kill('SIGKILL');
    };
    const collect = (into: Buffer[]) => (chunk: Buffer) => {
      outputBytes += chunk.length;
      if (outputBytes > maxOutputBytes) {
        fail(
          new ZentuError('ERR_PROTOCOL', `${option}: more than ${maxOutputBytes} bytes of output`),
        );
      } else into.push(chunk);
    };
    child.stdout.on('data', collect(stdout));
    child.stderr.on('data', collect(stderr));
    const timer = setTimeout(
      () => fail(new ZentuError('ERR_TIMEOUT', `${option}: no answer within ${timeoutMs} ms`)),
      timeoutMs,
    );
    const onAbort = () => fail(options.signal!.reason);
    options.signal?.addEventListener('abort', onAbort, { once: true });
    child.once('error', (error) => {
      clearTimeout(timer);
      options.signal?.removeEventListener('abort', onAbort);
      reject(
        new ZentuError('ERR_HELPER_NOT_FOUND', `cannot run ${binaryPath}: ${error.message}`, {
          cause: error,
        }),
      );
    });
    child.once('close', (exitCode, signal) => {
      clearTimeout(timer);
      options.signal?.removeEventListener('abort', onAbort);
      if (failure !== undefined) return reject(failure);
      const stderrLines = Buffer.concat(stderr)
        .toString('utf8')
        .split('\n')
        .filter((line) => line !== '');
      if (exitCode === 0) {
        return resolve({ stdout: Buffer.concat(stdout).toString('utf8'), stderrLines });
      }
      const exit = { exitCode, signal, stderrTail: stderrLines.slice(-10) };
      if (signal !== null || stderrLines.length === 0) {
        const how = signal !== null ? `signal ${signal}` : `exit code ${exitCode}`;
        return reject(
          new ZentuError('ERR_HELPER_EXITED', `${option}: the helper ended by ${how}`, exit),
        );
      }
      // A failure the helper explains itself: its last line says why.
      const reason = lineText(stderrLines.at(-1)!);
      reject(new ZentuError('ERR_HELPER_REPLY', `${option}: ${reason}`, { ...exit, reason }));
    });
  });
}

function parseJsonArray(option: string, text: string): unknown[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    throw new ZentuError('ERR_PROTOCOL', `${option}: output is not JSON`, { cause: error });
  }
  if (!Array.isArray(parsed))
    throw new ZentuError('ERR_PROTOCOL', `${option}: output is not a JSON array`);
  return parsed;
}

function checkMembers<T>(option: string, items: unknown[], members: Record<string, string>): T[] {
  for (const item of items) {
    const valid =
      typeof item === 'object' &&
      item !== null &&
      Object.entries(members).every(
        ([key, type]) => typeof (item as Record<string, unknown>)[key] === type,
      );
    if (!valid)
      throw new ZentuError('ERR_PROTOCOL', `${option}: unexpected entry ${JSON.stringify(item)}`);
  }
  return items as T[];
}

const rectangleMembers = { x: 'number', y: 'number', w: 'number', h: 'number' };

/** The on-screen windows of other applications, front to back. */
export async function listWindows(options: OneShotOptions = {}): Promise<WindowInfo[]> {
  const { stdout } = await runHelper('--windowlist', options);
  return checkMembers<WindowInfo>('--windowlist', parseJsonArray('--windowlist', stdout), {
    name: 'string',
    title: 'string',
    ...rectangleMembers,
  });
}

/** The displays; rejects with ERR_HELPER_REPLY when no display can be reached. */
export async function listDisplays(options: OneShotOptions = {}): Promise<DisplayInfo[]> {
  const { stdout } = await runHelper('--displaylist', options);
  return checkMembers<DisplayInfo>('--displaylist', parseJsonArray('--displaylist', stdout), {
    id: 'number',
    name: 'string',
    ...rectangleMembers,
    primary: 'boolean',
  });
}

/** Whether the helper may inject input (true for "trusted"). */
export async function checkAccessibility(options: OneShotOptions = {}): Promise<boolean> {
  const answer = (await runHelper('--check-accessibility', options)).stdout.trim();
  if (answer === 'trusted') return true;
  if (answer === 'not-trusted') return false;
  throw new ZentuError(
    'ERR_PROTOCOL',
    `--check-accessibility: unexpected answer ${JSON.stringify(answer)}`,
  );
}

/** The helper's version, e.g. "0.1.0". */
export async function version(options: OneShotOptions = {}): Promise<string> {
  const line = (await runHelper('--version', options)).stdout.trim();
  const match = /^zentu-capture (\S+)$/.exec(line);
  if (!match)
    throw new ZentuError('ERR_PROTOCOL', `--version: unexpected answer ${JSON.stringify(line)}`);
  return match[1]!;
}

/** What this desktop lets the helper do; shows no dialog and injects nothing. */
export async function capabilities(options: OneShotOptions = {}): Promise<CapabilityReport> {
  return decodeCapabilityReport((await runHelper('--capabilities', options)).stdout);
}

/**
 * Writes the per-user entry that lets KDE Plasma's KWin give the helper (by its real path) its
 * screenshot, window and input interfaces without a dialog; resolves with the helper's line
 * saying what it wrote. Rejects with ERR_HELPER_REPLY and the reason for a path others could
 * change.
 */
export async function installKdeAuthorisation(options: OneShotOptions = {}): Promise<string> {
  return (await runHelper('--install-kde-authorisation', options)).stdout.trim();
}

/** Removes that entry; resolves with the helper's line saying what it removed (or that there was none). */
export async function removeKdeAuthorisation(options: OneShotOptions = {}): Promise<string> {
  return (await runHelper('--remove-kde-authorisation', options)).stdout.trim();
}
