// The one error class the client rejects with; `code` says which kind of failure it was.

/** The kinds of failure a host can tell apart. */
export type ZentuErrorCode =
  | 'ERR_HELPER_NOT_FOUND'
  | 'ERR_HELPER_REPLY'
  | 'ERR_TIMEOUT'
  | 'ERR_HELPER_EXITED'
  | 'ERR_PROTOCOL';

/** How the helper process ended, when an error is about its end. */
export interface HelperExit {
  exitCode: number | null;
  signal: NodeJS.Signals | null;
  /** The last lines the helper wrote to standard error, oldest first. */
  stderrTail: string[];
}

export interface ZentuErrorDetails extends Partial<HelperExit> {
  /** The helper's own line for a failed command, without its "zentu-capture: " prefix. */
  reason?: string;
  cause?: unknown;
}

/** A failure of the helper or of talking to it. */
export class ZentuError extends Error {
  readonly code: ZentuErrorCode;
  readonly reason?: string;
  readonly exitCode?: number | null;
  readonly signal?: NodeJS.Signals | null;
  readonly stderrTail?: string[];

  constructor(code: ZentuErrorCode, message: string, details: ZentuErrorDetails = {}) {
    super(message, details.cause === undefined ? undefined : { cause: details.cause });
    this.name = 'ZentuError';
    this.code = code;
    if (details.reason !== undefined) this.reason = details.reason;
    if (details.exitCode !== undefined) this.exitCode = details.exitCode;
    if (details.signal !== undefined) this.signal = details.signal;
    if (details.stderrTail !== undefined) this.stderrTail = details.stderrTail;
  }
}

/** The error for a helper that ended while it was still needed. */
export function helperExitedError(message: string, exit: HelperExit): ZentuError {
  const how = exit.signal !== null ? `signal ${exit.signal}` : `exit code ${exit.exitCode}`;
  const tail = exit.stderrTail.length > 0 ? `; last lines: ${exit.stderrTail.join(' | ')}` : '';
  return new ZentuError('ERR_HELPER_EXITED', `${message} (${how})${tail}`, exit);
}
