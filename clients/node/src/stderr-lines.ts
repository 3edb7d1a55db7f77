// Splits the helper's standard error into lines, keeps the last few for error reports, and picks
// the line that explains an error reply.

import { StringDecoder } from 'node:string_decoder';

export const linePrefix = 'zentu-capture: ';

// A line longer than this is cut: a runaway writer must not grow memory without bound.
const maxLineChars = 64 * 1024;

/** The helper's text of a line: without its "zentu-capture: " prefix, when it has one. */
export function lineText(line: string): string {
  return line.startsWith(linePrefix) ? line.slice(linePrefix.length) : line;
}

/** Collects lines; each line gets the next index, counting from 0. */
export class StderrLines {
  private readonly decoder = new StringDecoder('utf8');
  private partial = '';
  private received = 0;
  private readonly recent: string[] = [];

  constructor(
    private readonly onLine: (line: string) => void,
    private readonly keptLines = 50,
  ) {}

  /** How many whole lines have arrived so far: the index the next line will get. */
  get count(): number {
    return this.received;
  }

  push(chunk: Buffer): void {
    this.partial += this.decoder.write(chunk);
    let end: number;
    while ((end = this.partial.indexOf('\n')) >= 0) {
      const line = this.partial.slice(0, end);
      this.partial = this.partial.slice(end + 1);
      this.add(line);
    }
    if (this.partial.length > maxLineChars) {
      this.add(this.partial.slice(0, maxLineChars));
      this.partial = '';
    }
  }

  /** Ends the stream: a last line without a line feed still counts. */
  end(): void {
    this.partial += this.decoder.end();
    if (this.partial !== '') this.add(this.partial);
    this.partial = '';
  }

  /** The lines with index `from` or later that are still kept, oldest first. */
  since(from: number): string[] {
    const firstKept = this.received - this.recent.length;
    return this.recent.slice(Math.max(0, from - firstKept));
  }

  /** The last `count` lines, oldest first. */
  tail(count = 10): string[] {
    return this.recent.slice(-count);
  }

  private add(rawLine: string): void {
    const line = rawLine.endsWith('\r') ? rawLine.slice(0, -1) : rawLine;
    this.recent.push(line);
    if (this.recent.length > this.keptLines) this.recent.shift();
    this.received += 1;
    this.onLine(line);
  }
}

/**
 * What a line a running stream writes on its own (at any moment, between any two replies) says:
 * which windows it leaves out, that it started, that its start failed, or that it ended with an
 * error. Undefined for every other line. The one place these lines are recognised.
 */
export type StreamNotice = 'excluding' | 'started' | 'start-failed' | 'error';

const streamNotices: ReadonlyArray<readonly [RegExp, StreamNotice]> = [
  [/^excluding \d+ zentu app\(s\) from stream$/, 'excluding'],
  [/^stream started \(/, 'started'],
  [/^streamstart failed: /, 'start-failed'],
  [/^streamstart: display not found$/, 'start-failed'],
  [/^stream error: /, 'error'],
];

export function streamNoticeOf(text: string): StreamNotice | undefined {
  return streamNotices.find(([pattern]) => pattern.test(text))?.[1];
}

export function isStreamNotice(text: string): boolean {
  return streamNoticeOf(text) !== undefined;
}

/**
 * The reason for an error reply, from the lines written while its command ran: the helper writes
 * the reason last, right before the reply, so it is the last line that is not a stream's own
 * notice.
 */
export function pickErrorReason(linesOfCommand: readonly string[]): string | undefined {
  const texts = linesOfCommand.map(lineText);
  for (let i = texts.length - 1; i >= 0; i -= 1) {
    if (!isStreamNotice(texts[i]!)) return texts[i];
  }
  return texts.at(-1);
}
