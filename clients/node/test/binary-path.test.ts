import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import {
  binaryPathVariable,
  locateBinary,
  platformPackageName,
  unpackedAsarPath,
} from '../src/binary-path.js';

const root = mkdtempSync(join(tmpdir(), 'zentu-client-path-'));
after(() => rmSync(root, { recursive: true, force: true }));

function file(relative: string, mode: number, content = '#!/bin/sh\n'): string {
  const path = join(root, relative);
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, content);
  chmodSync(path, mode);
  return path;
}

const explicit = file('explicit/zentu-capture', 0o755);
const fromVariable = file('variable/zentu-capture', 0o755);
const onPath = file('bin/zentu-capture', 0o755);
const notExecutable = file('plain/zentu-capture', 0o644);
file('first/zentu-capture', 0o644);
const unpacked = file('App/resources/app.asar.unpacked/bin/zentu-capture', 0o755);

// A host's folder with the platform's package installed, one where its binary lost the execute
// bit, and one without it; each search starts from a module of the host.
const packaged = file(`host/node_modules/${platformPackageName()}/bin/zentu-capture`, 0o755);
const manifest = JSON.stringify({ name: platformPackageName(), version: '0.1.0' });
file(`host/node_modules/${platformPackageName()}/package.json`, 0o644, manifest);
const hostModule = join(root, 'host', 'main.js');
file(`broken/node_modules/${platformPackageName()}/bin/zentu-capture`, 0o644);
file(`broken/node_modules/${platformPackageName()}/package.json`, 0o644, manifest);
const brokenHostModule = join(root, 'broken', 'main.js');
const bareModule = join(root, 'bare', 'main.js');

test('an explicit path, else the variable, else the platform package, else PATH', () => {
  const env = { [binaryPathVariable]: fromVariable, PATH: join(root, 'bin') };
  const withoutVariable = { [binaryPathVariable]: '', PATH: env.PATH };
  const cases: Array<[string, string | undefined, NodeJS.ProcessEnv, string, string]> = [
    ['explicit path', explicit, env, hostModule, explicit],
    ['variable', undefined, env, hostModule, fromVariable],
    ['platform package', undefined, withoutVariable, hostModule, packaged],
    ['PATH without a package', undefined, withoutVariable, bareModule, onPath],
    // A package binary that cannot be executed is passed over, like such a file on PATH.
    ['package binary not executable', undefined, withoutVariable, brokenHostModule, onPath],
    [
      'PATH entry not executable',
      undefined,
      { PATH: `${join(root, 'first')}::${join(root, 'bin')}` },
      bareModule,
      onPath,
    ],
  ];
  for (const [name, path, environment, searchFrom, expected] of cases) {
    assert.equal(locateBinary(path, environment, searchFrom), expected, name);
  }
});

test('the platform package inside app.asar is taken from app.asar.unpacked', () => {
  const inArchive = `App/resources/app.asar/node_modules/${platformPackageName()}`;
  file(`${inArchive}/package.json`, 0o644, manifest);
  file(`${inArchive}/bin/zentu-capture`, 0o644);
  const unpackedBinary = file(
    `App/resources/app.asar.unpacked/node_modules/${platformPackageName()}/bin/zentu-capture`,
    0o755,
  );
  const appModule = join(root, 'App/resources/app.asar/main.js');
  assert.equal(locateBinary(undefined, {}, appModule), unpackedBinary);
});

test('a path inside app.asar is taken from app.asar.unpacked', () => {
  const packed = join(root, 'App/resources/app.asar/bin/zentu-capture');
  assert.equal(unpackedAsarPath(packed), unpacked);
  assert.equal(unpackedAsarPath(unpacked), unpacked);
  assert.equal(locateBinary(packed, {}, bareModule), unpacked);
  assert.equal(locateBinary(undefined, { [binaryPathVariable]: packed }, bareModule), unpacked);
});

test('a missing or non-executable helper is ERR_HELPER_NOT_FOUND', () => {
  const cases: Array<[string | undefined, NodeJS.ProcessEnv]> = [
    [join(root, 'nowhere/zentu-capture'), {}],
    [notExecutable, {}],
    [root, {}],
    [undefined, { [binaryPathVariable]: notExecutable }],
    [undefined, { PATH: join(root, 'plain') }],
    [undefined, {}],
  ];
  for (const [path, env] of cases) {
    assert.throws(
      () => locateBinary(path, env, bareModule),
      { code: 'ERR_HELPER_NOT_FOUND' },
      `${path} ${JSON.stringify(env)}`,
    );
  }
});
