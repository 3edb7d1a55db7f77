// Reads how a scrolling capture ended from its PNG: the helper puts one tEXt chunk with the
// keyword "zentu-scroll-capture" and a line of JSON before the file's end, which image decoders
// pass over.

import { ZentuError } from './errors.js';

export const scrollCaptureKeyword = 'zentu-scroll-capture';

/**
 * Why a scrolling capture ended. Only 'endOfContent' means the PNG holds the whole page; the
 * others mean it holds the part seen before the step limit, the height limit, a seam that could
 * not be verified, other windows that covered every place where the wheel could turn, an
 * application that answered the wheel too slowly for the end to be told ('appTooSlow'), or the
 * host's stop.
 */
export type ScrollCaptureEnd =
  | 'endOfContent'
  | 'stepLimit'
  | 'heightLimit'
  | 'seamUnverified'
  | 'windowCovered'
  | 'appTooSlow'
  | 'stoppedByHost';

export const scrollCaptureEnds: readonly ScrollCaptureEnd[] = [
  'endOfContent',
  'stepLimit',
  'heightLimit',
  'seamUnverified',
  'windowCovered',
  'appTooSlow',
  'stoppedByHost',
];

/** A finished scrolling capture. */
export interface ScrollCaptureResult {
  /** The stitched PNG file, the record chunk included. */
  png: Buffer;
  /** Its height in pixels; a sideways page's width (its columns). */
  rows: number;
  /** The wheel turns it took. */
  steps: number;
  stoppedBecause: ScrollCaptureEnd;
  /** 'right' for a sideways page; a record without the key is a downward one. */
  direction: 'down' | 'right';
}

const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function protocolError(text: string): ZentuError {
  return new ZentuError('ERR_PROTOCOL', `scrollcapture reply: ${text}`);
}

/** The text of the first tEXt chunk with the keyword, or undefined. */
export function textChunk(png: Buffer, keyword: string): string | undefined {
  let at = signature.length;
  while (at + 12 <= png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (data.length < length || type === 'IEND') return undefined;
    if (type === 'tEXt') {
      const separator = data.indexOf(0);
      if (separator > 0 && data.toString('latin1', 0, separator) === keyword) {
        return data.toString('latin1', separator + 1);
      }
    }
    at += 12 + length;
  }
  return undefined;
}

export function decodeScrollCapture(png: Buffer): ScrollCaptureResult {
  if (png.length < signature.length || !png.subarray(0, signature.length).equals(signature)) {
    throw protocolError('not a PNG file');
  }
  const text = textChunk(png, scrollCaptureKeyword);
  if (text === undefined) throw protocolError('the PNG carries no capture record');
  let record: unknown;
  try {
    record = JSON.parse(text);
  } catch {
    throw protocolError(`capture record is not JSON: ${text}`);
  }
  const { stoppedBecause, steps, rows, direction } = (record ?? {}) as Record<string, unknown>;
  if (
    !scrollCaptureEnds.includes(stoppedBecause as ScrollCaptureEnd) ||
    !Number.isInteger(steps) ||
    !Number.isInteger(rows) ||
    (direction !== undefined && direction !== 'down' && direction !== 'right')
  ) {
    throw protocolError(`capture record not understood: ${text}`);
  }
  return {
    png,
    rows: rows as number,
    steps: steps as number,
    stoppedBecause: stoppedBecause as ScrollCaptureEnd,
    direction: direction === 'right' ? 'right' : 'down',
  };
}
