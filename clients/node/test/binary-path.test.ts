import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { binaryPathVariable, locateBinary, unpackedAsarPath } from '../src/binary-path.js';

const root = mkdtempSync(join(tmpdir(), 'zentu-client-path-'));
after(() => rmSync(root, { recursive: true, force: true }));

function file(relative: string, mode: number): string {
  const path = join(root, relative);
  mkdirSync(join(path, '..'), { recursive: true });
  writeFileSync(path, '#!/bin/sh\n');
  chmodSync(path, mode);
  return path;
}

const explicit = file('explicit/zentu-capture', 0o755);
const fromVariable = file('variable/zentu-capture', 0o755);
const onPath = file('bin/zentu-capture', 0o755);
const notExecutable = file('plain/zentu-capture', 0o644);
file('first/zentu-capture', 0o644);
const unpacked = file('App/resources/app.asar.unpacked/bin/zentu-capture', 0o755);

test('an explicit path, else the variable, else PATH', () => {
  const env = { [binaryPathVariable]: fromVariable, PATH: join(root, 'bin') };
  assert.equal(locateBinary(explicit, env), explicit);
  assert.equal(locateBinary(undefined, env), fromVariable);
  assert.equal(locateBinary(undefined, { [binaryPathVariable]: '', PATH: env.PATH }), onPath);
  // A file on PATH that cannot be executed is passed over, as a shell would.
  assert.equal(
    locateBinary(undefined, { PATH: `${join(root, 'first')}::${join(root, 'bin')}` }),
    onPath,
  );
});

test('a path inside app.asar is taken from app.asar.unpacked', () => {
  const packed = join(root, 'App/resources/app.asar/bin/zentu-capture');
  assert.equal(unpackedAsarPath(packed), unpacked);
  assert.equal(unpackedAsarPath(unpacked), unpacked);
  assert.equal(locateBinary(packed, {}), unpacked);
  assert.equal(locateBinary(undefined, { [binaryPathVariable]: packed }), unpacked);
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
      () => locateBinary(path, env),
      { code: 'ERR_HELPER_NOT_FOUND' },
      `${path} ${JSON.stringify(env)}`,
    );
  }
});
