// The package as a host gets it: `npm pack`, installed into an empty folder, runs its example.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { decodePng } from './support/png.js';
import { helperBinary, TestWindow, Xvfb } from './support/processes.js';

const packageRoot = fileURLToPath(new URL('../../', import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), 'zentu-client-pack-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

test('the packed tarball installs into an empty folder and its example captures a window', async () => {
  // dist/ is built already; packing must not rebuild it under the running tests.
  const tarball = execFileSync(
    'npm',
    ['pack', '--ignore-scripts', '--silent', '--pack-destination', scratch],
    {
      cwd: packageRoot,
      encoding: 'utf8',
    },
  ).trim();
  const host = join(scratch, 'host');
  execFileSync('mkdir', [host]);
  execFileSync('npm', ['init', '-y'], { cwd: host, stdio: 'ignore' });
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', join(scratch, tarball)], {
    cwd: host,
    stdio: 'ignore',
  });
  const installed = join(host, 'node_modules', 'zentu-capture');
  assert.deepEqual(readdirSync(installed).sort(), [
    'README.md',
    'dist',
    'examples',
    'package.json',
  ]);
  assert.ok(
    !readdirSync(join(installed, 'dist')).includes('test'),
    'tests stay out of the package',
  );

  const xvfb = await Xvfb.start('1024x768x24');
  const page = await TestWindow.open(xvfb, [
    '--geometry',
    '600x500+50+40',
    '--class',
    'Reader',
    '--title',
    'Long page',
    '--page',
    '900',
    '--step',
    '120',
  ]);
  try {
    const out = join(scratch, 'capture');
    const printed = execFileSync(
      process.execPath,
      [join(installed, 'examples', 'capture-window.mjs'), '--pointer', '300', '300', '--out', out],
      { cwd: host, env: { ...xvfb.env, ZENTU_CAPTURE_PATH: helperBinary() }, encoding: 'utf8' },
    );
    assert.match(printed, /screenshot of "Long page"/);
    assert.match(printed, /scrolling capture: /);
    const window = decodePng(readFileSync(join(out, 'window.png')));
    assert.deepEqual([window.width, window.height], [600, 500]);
    // The whole page, 900 rows, where the window shows 500.
    const stitched = decodePng(readFileSync(join(out, 'page.png')));
    assert.deepEqual([stitched.width, stitched.height], [600, 900]);
  } finally {
    await page.close();
    await xvfb.stop();
  }
});
