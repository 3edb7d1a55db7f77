import assert from 'node:assert/strict';
import { test } from 'node:test';
import { capabilityNames, decodeCapabilityReport } from '../src/capability-report.js';

const works = { works: true, needsDialog: false, grantRemembered: false };
const report = (changes: Record<string, unknown> = {}) =>
  JSON.stringify({
    platform: 'wayland',
    backend: 'gnome portal',
    versions: { 'org.freedesktop.portal.ScreenCast': '4' },
    capabilities: {
      ...Object.fromEntries(capabilityNames.map((name) => [name, works])),
      inputInjection: { works: true, needsDialog: true, grantRemembered: false, reason: 'asked' },
    },
    ...changes,
  });

test('a capability report becomes typed records', () => {
  const decoded = decodeCapabilityReport(report());
  assert.equal(decoded.backend, 'gnome portal');
  assert.deepEqual(decoded.versions, { 'org.freedesktop.portal.ScreenCast': '4' });
  assert.deepEqual(decoded.capabilities.singleShot, works);
  assert.deepEqual(decoded.capabilities.inputInjection, {
    works: true,
    needsDialog: true,
    grantRemembered: false,
    reason: 'asked',
  });
});

test('a capability report that cannot be right is a protocol error', () => {
  const cases = [
    'not json',
    '[]',
    report({ platform: 1 }),
    report({ versions: { XTEST: 2.2 } }),
    report({ capabilities: { singleShot: { works: true } } }),
    report({ capabilities: 'all' }),
  ];
  for (const text of cases) {
    assert.throws(() => decodeCapabilityReport(text), { code: 'ERR_PROTOCOL' }, text);
  }
});
