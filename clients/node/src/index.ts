// The zentu-capture client: a typed Promise API over the zentu-capture helper.

export { ZentuCapture } from './client.js';
export type {
  CallOptions,
  FrameOptions,
  RestartInfo,
  StartOptions,
  ZentuCaptureEvents,
} from './client.js';
export type {
  FrameFormat,
  ScreenshotArgs,
  ScrollArgs,
  ScrollCaptureArgs,
  ScrollCaptureDirection,
  ScrollCaptureMode,
  ScrollCaptureStartArgs,
  StreamStartArgs,
} from './command-line.js';
export { ZentuError } from './errors.js';
export type { HelperExit, ZentuErrorCode } from './errors.js';
export type { RestartPolicy } from './restart-budget.js';
export type { ScrollFrame } from './scroll-record.js';
export type { ScrollCaptureEnd, ScrollCaptureResult } from './scroll-capture-record.js';
export { ScrollCaptureSession } from './scroll-capture-session.js';
export type {
  ProgressOptions,
  ScrollCapturePreview,
  ScrollCaptureStatus,
} from './scroll-capture-session.js';
export {
  capabilities,
  checkAccessibility,
  installKdeAuthorisation,
  listDisplays,
  listWindows,
  removeKdeAuthorisation,
  version,
} from './one-shot.js';
export { capabilityNames } from './capability-report.js';
export type { Capability, CapabilityName, CapabilityReport } from './capability-report.js';
export type { DisplayInfo, OneShotOptions, WindowInfo } from './one-shot.js';
export { binaryPathVariable, locateBinary, platformPackageName } from './binary-path.js';
