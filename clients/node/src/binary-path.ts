// Finds the helper executable: an explicit path, else the path in ZENTU_CAPTURE_PATH, else the
// binary of the npm package built for this machine, else the first `zentu-capture` on PATH.

import { accessSync, constants, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { delimiter, dirname, join, resolve, sep } from 'node:path';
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

/**
 * The npm package that holds the helper built for a platform (`@zentu/capture-linux-x64`); the
 * client names it as an optional dependency, so npm installs the one that matches the machine.
 */
export function platformPackageName(
  platform: string = process.platform,
  arch: string = process.arch,
): string {
  return `@zentu/capture-${platform}-${arch}`;
}

/** The binary of this platform's package when it is installed where `searchFrom` can see it. */
function searchPlatformPackage(searchFrom: string): string | undefined {
  let manifest: string;
  try {
    manifest = createRequire(searchFrom).resolve(`${platformPackageName()}/package.json`);
  } catch {
    return undefined;
  }
  const candidate = unpackedAsarPath(join(dirname(manifest), 'bin', binaryName));
  return isExecutableFile(candidate) ? candidate : undefined;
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

/**
 * Returns the absolute path of an executable helper, or throws ERR_HELPER_NOT_FOUND.
 * `packageSearchFrom` is where the search for the platform's package starts (a file or URL, as
 * for `createRequire`): by default this module, inside the installed client.
 */
export function locateBinary(
  explicitPath?: string,
  env: NodeJS.ProcessEnv = process.env,
  packageSearchFrom: string = import.meta.url,
): string {
  const fromEnvironment = env[binaryPathVariable];
  const chosen =
    explicitPath ??
    (fromEnvironment !== undefined && fromEnvironment !== '' ? fromEnvironment : undefined);
  if (chosen === undefined) {
    const packaged = searchPlatformPackage(packageSearchFrom);
    if (packaged !== undefined) return packaged;
    const found = searchPath(env.PATH);
    if (found === undefined) {
      throw new ZentuError(
        'ERR_HELPER_NOT_FOUND',
        `${binaryName} is neither installed with the client (${platformPackageName()}) nor on ` +
          `PATH; pass binaryPath or set ${binaryPathVariable}`,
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
