// Builds the helper's command lines. Numbers follow the protocol's strict syntax: integers are
// plain decimal digits that fit their field, decimals use "." and never an exponent, so neither a
// locale nor JavaScript's own number printing can produce a word the helper would read otherwise.

/** Image format of a stream frame. */
export type FrameFormat = 'png' | 'jpeg';

interface IntegerField {
  min: number;
  max: number;
}

const uint32Field: IntegerField = { min: 0, max: 0xffff_ffff };
const int32Field: IntegerField = { min: -0x8000_0000, max: 0x7fff_ffff };
// The helper's sizes are signed 64-bit; JavaScript numbers are exact only up to 2^53.
const int64Field: IntegerField = { min: Number.MIN_SAFE_INTEGER, max: Number.MAX_SAFE_INTEGER };

/** Formats an integer for a field of the given range; throws RangeError for anything else. */
function formatInteger(name: string, value: unknown, field: IntegerField): string {
  if (typeof value !== 'number' || !Number.isInteger(value)) {
    throw new RangeError(`${name} must be an integer, got ${String(value)}`);
  }
  if (value < field.min || value > field.max) {
    throw new RangeError(`${name} must lie in ${field.min}..${field.max}, got ${value}`);
  }
  // Safe integers print as plain digits; -0 prints as "0".
  return String(value);
}

/** Writes a finite number as plain decimal digits with at most one ".", never an exponent. */
export function plainDecimal(value: number): string {
  const shortest = String(value);
  const exponentForm = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(shortest);
  if (exponentForm === null) return shortest;
  const [, sign, lead, fraction = '', exponentText] = exponentForm;
  const digits = lead! + fraction;
  const pointAt = 1 + Number(exponentText);
  if (pointAt <= 0) return `${sign}0.${'0'.repeat(-pointAt)}${digits}`;
  if (pointAt >= digits.length) return `${sign}${digits}${'0'.repeat(pointAt - digits.length)}`;
  return `${sign}${digits.slice(0, pointAt)}.${digits.slice(pointAt)}`;
}

/** Formats a coordinate or length; throws RangeError for NaN, infinities and non-numbers. */
export function formatDecimal(name: string, value: unknown): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) {
    throw new RangeError(`${name} must be a finite number, got ${String(value)}`);
  }
  return plainDecimal(value);
}

export const formatDisplayId = (value: unknown) => formatInteger('displayId', value, uint32Field);
export const formatSize = (name: string, value: unknown) => formatInteger(name, value, int64Field);
export const formatScrollAmount = (value: unknown) => formatInteger('amount', value, int32Field);

function formatWord(format: unknown): '' | ' jpeg' {
  if (format === undefined || format === 'png') return '';
  if (format === 'jpeg') return ' jpeg';
  throw new RangeError(`format must be 'png' or 'jpeg', got ${String(format)}`);
}

export interface ScreenshotArgs {
  displayId?: number;
  width?: number;
  height?: number;
}

// A first word that is no number and no command asks for the main display; a size word that is
// no number keeps the display's own size, which lets a height stand without a width.
const mainDisplayWord = 'main';
const ownSizeWord = 'auto';

/** The capture request: `display [width] [height]`. */
export function screenshotCommand({ displayId, width, height }: ScreenshotArgs): string {
  const words = [displayId === undefined ? mainDisplayWord : formatDisplayId(displayId)];
  if (width !== undefined || height !== undefined) {
    words.push(width === undefined ? ownSizeWord : formatSize('width', width));
  }
  if (height !== undefined) words.push(formatSize('height', height));
  return words.join(' ');
}

export interface ScrollArgs {
  x: number;
  y: number;
  /** Wheel units, 120 a click; negative scrolls towards later content. The helper's default is -400. */
  amount?: number;
}

export function scrollCommand({ x, y, amount }: ScrollArgs): string {
  const words = ['scroll', formatDecimal('x', x), formatDecimal('y', y)];
  if (amount !== undefined) words.push(formatScrollAmount(amount));
  return words.join(' ');
}

export interface StreamStartArgs {
  displayId: number;
  /** Source rectangle in the display's own pixels, origin at its top-left. */
  x: number;
  y: number;
  w: number;
  h: number;
  /** Size the frames are delivered at. */
  width: number;
  height: number;
}

export function streamStartCommand(args: StreamStartArgs): string {
  return [
    'streamstart',
    formatDisplayId(args.displayId),
    formatDecimal('x', args.x),
    formatDecimal('y', args.y),
    formatDecimal('w', args.w),
    formatDecimal('h', args.h),
    formatSize('width', args.width),
    formatSize('height', args.height),
  ].join(' ');
}

export interface ScrollCaptureArgs {
  displayId: number;
  /** The scrolling region in the display's own pixels, origin at its top-left. */
  x: number;
  y: number;
  w: number;
  h: number;
  /**
   * At most this many wheel turns. Without it `scrollCapture` takes the helper's default of 100;
   * `startScrollCapture` takes no limit but the height (`maxRows` of the status).
   */
  maxSteps?: number;
}

// The helper takes at most 100000 wheel turns and reads anything below 1 as its default.
const stepCountField: IntegerField = { min: 1, max: 100_000 };

/** The scrolling capture: `scrollcapture display x y w h [maxsteps]`. */
export function scrollCaptureCommand(args: ScrollCaptureArgs): string {
  const words = [
    'scrollcapture',
    formatDisplayId(args.displayId),
    formatDecimal('x', args.x),
    formatDecimal('y', args.y),
    formatDecimal('w', args.w),
    formatDecimal('h', args.h),
  ];
  if (args.maxSteps !== undefined)
    words.push(formatInteger('maxSteps', args.maxSteps, stepCountField));
  return words.join(' ');
}

/** How a capture the host drives moves the page: the helper's wheel, or someone else's scrolling. */
export type ScrollCaptureMode = 'wheel' | 'follow';

/** Which way a capture goes through the content: 'right' turns the horizontal wheel. */
export type ScrollCaptureDirection = 'down' | 'right';

export interface ScrollCaptureStartArgs extends ScrollCaptureArgs {
  /**
   * 'follow': the helper turns nothing and follows the scrolling the user (or the host, with
   * scroll()) does, until stop(). Default 'wheel'.
   */
  mode?: ScrollCaptureMode;
  /**
   * 'right': a sideways page, scrolled with the horizontal wheel (or followed sideways); its
   * record says direction 'right' and its rows are the PNG's columns. Default 'down'.
   */
  direction?: ScrollCaptureDirection;
}

/**
 * The scrolling capture that runs while the host polls it:
 * `scrollcapturestart display x y w h [maxsteps=N] [mode=follow] [direction=right]`.
 */
export function scrollCaptureStartCommand(args: ScrollCaptureStartArgs): string {
  const words = [
    'scrollcapturestart',
    formatDisplayId(args.displayId),
    formatDecimal('x', args.x),
    formatDecimal('y', args.y),
    formatDecimal('w', args.w),
    formatDecimal('h', args.h),
  ];
  if (args.maxSteps !== undefined)
    words.push(`maxsteps=${formatInteger('maxSteps', args.maxSteps, stepCountField)}`);
  if (args.mode !== undefined && args.mode !== 'wheel') {
    if (args.mode !== 'follow') {
      throw new RangeError(`mode must be 'wheel' or 'follow', got ${String(args.mode)}`);
    }
    words.push('mode=follow');
  }
  if (args.direction !== undefined && args.direction !== 'down') {
    if (args.direction !== 'right') {
      throw new RangeError(`direction must be 'down' or 'right', got ${String(args.direction)}`);
    }
    words.push('direction=right');
  }
  return words.join(' ');
}

export const scrollCaptureStatusCommand = (preview = false) =>
  preview ? 'scrollcapturestatus preview' : 'scrollcapturestatus';
export const scrollCaptureStopCommand = () => 'scrollcapturestop';
export const scrollCaptureWaitCommand = () => 'scrollcapturewait';

export const streamFrameCommand = (format?: FrameFormat) => `streamframe${formatWord(format)}`;
export const scrollFrameCommand = (format?: FrameFormat) => `scrollframe${formatWord(format)}`;
export const setScrollReferenceCommand = () => 'scrollframesetprev';
export const streamStopCommand = () => 'streamstop';
