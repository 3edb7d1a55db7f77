// Decodes the payload of a scrollframe reply: an 8-byte big-endian record, then the image file.

import { ZentuError } from './errors.js';

export const scrollRecordBytes = 8;

const offsetValidFlag = 1;
const headerDetectedFlag = 2;
const scrollbarDetectedFlag = 4;

/** One measured frame of a scrolling region. */
export interface ScrollFrame {
  /** Pixels the content moved since the reference frame (0 or more), or null when none was measured. */
  offset: number | null;
  /** Rows at the top that stay put (0 when none was detected or there was no reference frame). */
  headerHeight: number;
  /** Columns at the right edge that changed: a scrollbar (0 when none). */
  scrollbarWidth: number;
  /** The raw flag bits: 1 offset valid, 2 header detected, 4 scrollbar detected. */
  flags: number;
  headerDetected: boolean;
  scrollbarDetected: boolean;
  /** The PNG or JPEG file of the frame that was measured. */
  image: Buffer;
}

export function decodeScrollFrame(payload: Buffer): ScrollFrame {
  if (payload.length <= scrollRecordBytes) {
    throw new ZentuError(
      'ERR_PROTOCOL',
      `scrollframe reply of ${payload.length} bytes is too short for a record and an image`,
    );
  }
  const measured = payload.readInt16BE(0);
  const flags = payload.readUInt16BE(6);
  return {
    // The flag decides; a valid offset is never negative.
    offset: flags & offsetValidFlag && measured >= 0 ? measured : null,
    headerHeight: Math.max(0, payload.readInt16BE(2)),
    scrollbarWidth: Math.max(0, payload.readInt16BE(4)),
    flags,
    headerDetected: (flags & headerDetectedFlag) !== 0,
    scrollbarDetected: (flags & scrollbarDetectedFlag) !== 0,
    image: payload.subarray(scrollRecordBytes),
  };
}
