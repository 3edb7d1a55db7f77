// Splits the helper's standard output into reply frames: a 4-byte big-endian payload length, then
// the payload. Chunks may end anywhere, and one chunk may hold several frames.

import { ZentuError } from './errors.js';

const lengthFieldBytes = 4;

/**
 * The largest payload a reply can carry: an image is at most 16384 × 16384 pixels, and even an
 * incompressible PNG of that many RGBA pixels stays under four bytes a pixel plus a little framing.
 * A longer length is garbage on the pipe, not a reply.
 */
export const defaultMaxPayloadBytes = 16384 * 16384 * 4 + 64 * 1024;

/** Collects bytes and hands out whole payloads; an empty payload is an error reply. */
export class ReplyFrameParser {
  private chunks: Buffer[] = [];
  private bufferedBytes = 0;
  private wantedPayloadBytes: number | null = null;

  constructor(private readonly maxPayloadBytes = defaultMaxPayloadBytes) {}

  /** Bytes received but not yet part of a whole frame. */
  get pendingBytes(): number {
    return this.bufferedBytes;
  }

  /**
   * Adds a chunk and hands each payload it completes to `onPayload`, in order. Throws ERR_PROTOCOL
   * at a length that cannot be a reply (after the payloads before it); the stream cannot be
   * trusted after that.
   */
  push(chunk: Buffer, onPayload: (payload: Buffer) => void): void {
    if (chunk.length > 0) {
      this.chunks.push(chunk);
      this.bufferedBytes += chunk.length;
    }
    for (;;) {
      if (this.wantedPayloadBytes === null) {
        if (this.bufferedBytes < lengthFieldBytes) break;
        const length = this.take(lengthFieldBytes).readUInt32BE(0);
        if (length > this.maxPayloadBytes) {
          throw new ZentuError(
            'ERR_PROTOCOL',
            `reply length ${length} is beyond any reply (at most ${this.maxPayloadBytes} bytes)`,
          );
        }
        this.wantedPayloadBytes = length;
      }
      if (this.bufferedBytes < this.wantedPayloadBytes) break;
      const payload = this.take(this.wantedPayloadBytes);
      this.wantedPayloadBytes = null;
      onPayload(payload);
    }
  }

  // Removes the first `count` buffered bytes; copies only when they span several chunks.
  private take(count: number): Buffer {
    this.bufferedBytes -= count;
    if (count === 0) return Buffer.alloc(0);
    const first = this.chunks[0]!;
    if (first.length === count) {
      this.chunks.shift();
      return first;
    }
    if (first.length > count) {
      this.chunks[0] = first.subarray(count);
      return first.subarray(0, count);
    }
    const taken = Buffer.allocUnsafe(count);
    let filled = 0;
    while (filled < count) {
      const chunk = this.chunks[0]!;
      const used = Math.min(chunk.length, count - filled);
      chunk.copy(taken, filled, 0, used);
      filled += used;
      if (used === chunk.length) this.chunks.shift();
      else this.chunks[0] = chunk.subarray(used);
    }
    return taken;
  }
}
