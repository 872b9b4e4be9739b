// A data file the app cannot read is never lost and never crashes it: 200 KB
// of nesting (which once overflowed the stack at every start) is kept aside,
// the app starts empty, and the main window says so in a banner until the
// user has seen where the file went. Hostile nesting over the bridge gets a
// clear error and the process stays up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { startApp, openPage, waitFor } from './harness.mjs';

const nested = '{"data": {"incomes": ' + '['.repeat(100_000) + ']'.repeat(100_000) + '}}';

test('a damaged data file is kept aside and shown in a banner with a way to find it', async (t) => {
  const app = await startApp(t, { seed: nested });
  const names = await readdir(app.dataDir);
  const kept = names.find((n) => /^brightfold\.corrupt-\d{8}T\d{6}Z\.json$/.test(n));
  assert.ok(kept, `kept aside: ${names.join(', ')}`);
  assert.equal(await readFile(join(app.dataDir, kept), 'utf8'), nested);

  const { page } = await openPage(t, app, 'main', { viewport: { width: 1100, height: 900 } });
  const banner = page.getByTestId('store-banner');
  await banner.waitFor({ timeout: 15000 });
  assert.match(await banner.textContent(), /Your data file was damaged/);
  assert.match(await banner.textContent(), new RegExp(kept.replace(/\./g, '\\.')));
  await banner.getByRole('button', { name: 'Show in File Manager' }).click();
  await waitFor(async () => (await app.state()).revealedFiles.includes(join(app.dataDir, kept)), {
    message: 'the kept file revealed',
  });

  // The app works on: a new income is saved to a fresh file, the kept one
  // stays as it was.
  await app.invoke('income_save', { id: null, draft: { name: 'Acme', amount: '100', cadence: 'monthly' } });
  const saved = JSON.parse(await readFile(join(app.dataDir, 'brightfold.json'), 'utf8'));
  assert.equal(saved.data.incomes[0].name, 'Acme');
  assert.equal(await readFile(join(app.dataDir, kept), 'utf8'), nested);
});

test('a healthy start shows no banner', async (t) => {
  const app = await startApp(t, { seed: { incomes: [] } });
  assert.equal(await app.invoke('store_banner'), null);
});

test('deep nesting or a malformed body over the bridge gets a clear error and the process stays up', async (t) => {
  const app = await startApp(t);
  const deep = `{"cmd": "income_save", "args": {"draft": ${'['.repeat(200_000)}${']'.repeat(200_000)}}}`;
  for (const [body, message] of [
    [deep, /nested deeper than 128 levels/],
    ['{"cmd": ', /parse error/],
    ['[1, 2]', /not a JSON object/],
  ]) {
    const res = await app.request('POST', '/bridge/invoke', { body });
    assert.equal(res.status, 400);
    assert.match(await res.text(), message);
  }
  assert.equal(typeof (await app.invoke('clock_now')), 'number');
  assert.equal(app.exitInfo, null);
});
