// Decodes the capability report: one line of JSON saying what this desktop lets the helper do,
// found out without a dialog or injected input.

import { ZentuError } from './errors.js';

/** One capability as this desktop offers it. */
export interface Capability {
  /** Works here (after the dialog, where one is needed). */
  works: boolean;
  /** The desktop asks the user before the first use. */
  needsDialog: boolean;
  /** A grant the user gave before is kept, so no dialog comes. */
  grantRemembered: boolean;
  /** Why it does not work, what the dialog asks, or what is limited. */
  reason?: string;
}

/** The capabilities the report names, in its order. */
export const capabilityNames = [
  'singleShot',
  'excludeHostWindows',
  'windowList',
  'displayList',
  'inputInjection',
  'streams',
  'scrollCapture',
] as const;

export type CapabilityName = (typeof capabilityNames)[number];

/** What this desktop lets the helper do. */
export interface CapabilityReport {
  /** 'x11' or 'wayland'. */
  platform: string;
  /** 'x11', 'wlroots', 'kwin', 'kwin via portal' or 'gnome portal'. */
  backend: string;
  /** X extensions, Wayland globals and portal interfaces used, with their versions. */
  versions: Record<string, string>;
  capabilities: Record<CapabilityName, Capability>;
}

function notUnderstood(what: string): ZentuError {
  return new ZentuError('ERR_PROTOCOL', `capability report: ${what}`);
}

function capabilityOf(name: string, entry: unknown): Capability {
  const fields = entry as Record<string, unknown> | null;
  const flags = ['works', 'needsDialog', 'grantRemembered'];
  if (
    typeof entry !== 'object' ||
    fields === null ||
    flags.some((f) => typeof fields[f] !== 'boolean')
  ) {
    throw notUnderstood(`${name} is not understood: ${JSON.stringify(entry)}`);
  }
  const capability: Capability = {
    works: fields.works as boolean,
    needsDialog: fields.needsDialog as boolean,
    grantRemembered: fields.grantRemembered as boolean,
  };
  if (fields.reason !== undefined) {
    if (typeof fields.reason !== 'string')
      throw notUnderstood(`${name} has a reason that is no text`);
    capability.reason = fields.reason;
  }
  return capability;
}

export function decodeCapabilityReport(text: string): CapabilityReport {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    throw notUnderstood('not JSON');
  }
  const report = parsed as Record<string, unknown> | null;
  if (typeof parsed !== 'object' || report === null || Array.isArray(parsed)) {
    throw notUnderstood('not a JSON object');
  }
  if (typeof report.platform !== 'string' || typeof report.backend !== 'string') {
    throw notUnderstood('no platform or backend');
  }
  const versions = report.versions as Record<string, unknown> | null;
  if (
    typeof versions !== 'object' ||
    versions === null ||
    Object.values(versions).some((v) => typeof v !== 'string')
  ) {
    throw notUnderstood('versions not understood');
  }
  const entries = report.capabilities as Record<string, unknown> | null;
  if (typeof entries !== 'object' || entries === null) throw notUnderstood('no capabilities');
  const capabilities = {} as Record<CapabilityName, Capability>;
  for (const name of capabilityNames) capabilities[name] = capabilityOf(name, entries[name]);
  return {
    platform: report.platform,
    backend: report.backend,
    versions: { ...(versions as Record<string, string>) },
    capabilities,
  };
}
