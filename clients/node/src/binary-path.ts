// Finds the helper executable: an explicit path, else the path in ZENTU_CAPTURE_PATH, else the
// first `zentu-capture` on PATH.

import { accessSync, constants, statSync } from 'node:fs';
import { delimiter, join, resolve, sep } from 'node:path';
import { ZentuError } from './errors.js';

/** The environment variable a host sets to the helper's path. */
export const binaryPathVariable = 'ZENTU_CAPTURE_PATH';
export const binaryName = 'zentu-capture';

/**
 * A packaged Electron app keeps its files in an `app.asar` archive, which the app's own `fs` can
 * read but the system cannot execute from; executables are shipped beside it, in
 * `app.asar.unpacked`, under the same inner path.
 */
export function unpackedAsarPath(path: string): string {
  const packed = `${sep}app.asar${sep}`;
  const at = path.indexOf(packed);
  if (at < 0) return path;
  return `${path.slice(0, at)}${sep}app.asar.unpacked${sep}${path.slice(at + packed.length)}`;
}

function isExecutableFile(path: string): boolean {
  try {
    if (!statSync(path).isFile()) return false;
    accessSync(path, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

function searchPath(pathVariable: string | undefined): string | undefined {
  for (const folder of (pathVariable ?? '').split(delimiter)) {
    // An empty entry would mean the working folder, which is no place to pick an executable from.
    if (folder === '') continue;
    const candidate = join(folder, binaryName);
    if (isExecutableFile(candidate)) return candidate;
  }
  return undefined;
}

/** Returns the absolute path of an executable helper, or throws ERR_HELPER_NOT_FOUND. */
export function locateBinary(explicitPath?: string, env: NodeJS.ProcessEnv = process.env): string {
  const fromEnvironment = env[binaryPathVariable];
  const chosen =
    explicitPath ??
    (fromEnvironment !== undefined && fromEnvironment !== '' ? fromEnvironment : undefined);
  if (chosen === undefined) {
    const found = searchPath(env.PATH);
    if (found === undefined) {
      throw new ZentuError(
        'ERR_HELPER_NOT_FOUND',
        `${binaryName} is not on PATH; pass binaryPath or set ${binaryPathVariable}`,
      );
    }
    return unpackedAsarPath(resolve(found));
  }
  const path = unpackedAsarPath(resolve(chosen));
  if (!isExecutableFile(path)) {
    const source = explicitPath !== undefined ? 'binaryPath' : binaryPathVariable;
    throw new ZentuError(
      'ERR_HELPER_NOT_FOUND',
      `${path} (from ${source}) is not an executable file`,
    );
  }
  return path;
}
