// The data file changed from outside while the app runs: a backup restored
// with `cp`, a sync tool that replaces the file by rename, a copy cut short.
// What was restored is shown and never written over; a copy the app has not
// read when it saves is kept aside beside the file, with the banner.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile, rename, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { startApp, openPage, waitFor } from './harness.mjs';

const income = (name, amount) => ({
  id: `inc-${name.toLowerCase()}`,
  name,
  amount,
  cadence: 'monthly',
  createdAt: '2025-01-01T00:00:00.000Z',
});
const fileText = (doc) => JSON.stringify({ data: doc }, null, 2);
const names = (doc) => (doc?.incomes ?? []).map((i) => i.name);

async function startWatched(t, seed) {
  const app = await startApp(t, { seed });
  const file = join(app.dataDir, 'brightfold.json');
  assert.deepEqual((await app.state()).watchedFiles, [file]);
  return { app, file };
}

// As a sync tool writes: a new file beside, renamed over the old one.
async function replaceByRename(file, text) {
  await writeFile(`${file}.partial`, text);
  await rename(`${file}.partial`, file);
}

async function keptFiles(dir, prefix) {
  return (await readdir(dir)).filter((n) => n.startsWith(prefix)).sort();
}

test('a backup restored while the app runs is shown, not overwritten', async (t) => {
  const { app, file } = await startWatched(t, { incomes: [income('Acme', 100)] });
  const { page } = await openPage(t, app, 'main', { viewport: { width: 1100, height: 900 } });
  await page.getByText('Acme', { exact: true }).first().waitFor({ timeout: 15000 });
  // The first start's own save is done before the restore.
  await waitFor(async () => (await app.storedDocument())?.settings?.firstLaunchDone, { message: 'the first save' });
  const titleBefore = await app.trayTitle();

  // `cp backup.json brightfold.json`: written in place.
  const backup = fileText({ incomes: [income('Restored', 4200)], settings: { currency: 'USD' } });
  await writeFile(file, backup);
  await waitFor(async () => names(await app.invoke('document_get')).join() === 'Restored', {
    message: 'the restored copy read',
  });
  await page.getByText('Restored', { exact: true }).first().waitFor({ timeout: 5000 });
  assert.notEqual(await app.trayTitle(), titleBefore);
  assert.equal(await readFile(file, 'utf8'), backup);

  // The next save builds on what was restored; nothing is kept aside.
  await app.invoke('income_save', { id: null, draft: { name: 'After', amount: '10', cadence: 'monthly' } });
  assert.deepEqual(names(await app.storedDocument()), ['Restored', 'After']);
  assert.deepEqual(await readdir(app.dataDir), ['brightfold.json']);
  assert.equal(await app.invoke('store_banner'), null);
});

test('a file replaced by rename between two saves is kept aside with the banner', async (t) => {
  const { app, file } = await startWatched(t, { incomes: [income('Acme', 100)] });
  await app.invoke('income_save', { id: null, draft: { name: 'First', amount: '10', cadence: 'monthly' } });

  // The replacement and the second save come before the app has looked.
  const theirs = fileText({ incomes: [income('Laptop', 300)] });
  await replaceByRename(file, theirs);
  await app.invoke('income_save', { id: null, draft: { name: 'Second', amount: '20', cadence: 'monthly' } });

  const kept = await keptFiles(app.dataDir, 'brightfold.outside-copy-');
  assert.equal(kept.length, 1, (await readdir(app.dataDir)).join(', '));
  assert.match(kept[0], /^brightfold\.outside-copy-\d{8}T\d{6}Z\.json$/);
  assert.equal(await readFile(join(app.dataDir, kept[0]), 'utf8'), theirs);
  assert.deepEqual(names(await app.storedDocument()), ['Acme', 'First', 'Second']);

  const { page } = await openPage(t, app, 'main', { viewport: { width: 1100, height: 900 } });
  const banner = page.getByTestId('store-banner');
  await banner.waitFor({ timeout: 15000 });
  const text = await banner.textContent();
  assert.match(text, /Your data file was changed outside Brightfold/);
  assert.ok(text.includes(kept[0]), text);
  await banner.getByRole('button', { name: 'Show in File Manager' }).click();
  await waitFor(async () => (await app.state()).revealedFiles.includes(join(app.dataDir, kept[0])), {
    message: 'the kept copy revealed',
  });

  // Once the watcher has looked, the app's own file stays as saved.
  await new Promise((r) => setTimeout(r, 600));
  assert.deepEqual(names(await app.invoke('document_get')), ['Acme', 'First', 'Second']);
  assert.equal((await keptFiles(app.dataDir, 'brightfold.')).length, 2);
});

test('an in-app save right after an outside change keeps both', async (t) => {
  const { app, file } = await startWatched(t, { incomes: [income('Acme', 100)] });
  const theirs = fileText({ incomes: [income('Desktop', 900)] });
  await writeFile(file, theirs);
  await app.invoke('income_save', { id: null, draft: { name: 'Mine', amount: '5', cadence: 'monthly' } });

  await new Promise((r) => setTimeout(r, 600));
  const [kept] = await keptFiles(app.dataDir, 'brightfold.outside-copy-');
  assert.ok(kept, (await readdir(app.dataDir)).join(', '));
  assert.deepEqual(names(JSON.parse(await readFile(join(app.dataDir, kept), 'utf8')).data), ['Desktop']);
  assert.deepEqual(names(await app.storedDocument()), ['Acme', 'Mine']);
  assert.deepEqual(names(await app.invoke('document_get')), ['Acme', 'Mine']);
  const state = await app.state();
  assert.ok(state.notifications.some((n) => n.body.includes(kept)), JSON.stringify(state.notifications));
});

test('a damaged outside copy is kept aside as at start', async (t) => {
  const { app, file } = await startWatched(t, { incomes: [income('Acme', 100)] });
  const cut = fileText({ incomes: [income('Cut', 1)] }).slice(0, 40);
  await replaceByRename(file, cut);

  const kept = await waitFor(async () => (await keptFiles(app.dataDir, 'brightfold.corrupt-'))[0], {
    message: 'the damaged copy kept aside',
  });
  assert.match(kept, /^brightfold\.corrupt-\d{8}T\d{6}Z\.json$/);
  assert.equal(await readFile(join(app.dataDir, kept), 'utf8'), cut);
  // The app's data stays, and is written back in its place.
  assert.deepEqual(names(await app.invoke('document_get')), ['Acme']);
  await waitFor(async () => names(await app.storedDocument()).join() === 'Acme', { message: 'the file written back' });

  const banner = await app.invoke('store_banner');
  assert.equal(banner.title, 'Your data file was damaged');
  assert.ok(banner.message.includes(kept), banner.message);
  assert.equal(banner.keptAt, join(app.dataDir, kept));
});
