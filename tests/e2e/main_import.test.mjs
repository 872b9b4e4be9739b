// The CSV import as a person uses it: pick a bank export in the open dialog
// (answered by the debug surface), adjust the columns, tag an income, import;
// the same file again imports nothing by default; cancelling imports nothing;
// a file that is no CSV says why; a headerless card statement read in the
// encoding and amounts mode the user picks, remembered for its next file, whose
// equal rows are all imported. BRIGHTFOLD_SCREENSHOTS=1 writes the dialog's
// picture to docs/screenshots/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openApp, dashboardReady, dialog, eventually, lastNote } from './main_helpers.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixtures = join(here, '../fixtures/csv');
const TITLE = 'Import payments';

const seed = {
  data: {
    incomes: [
      { id: 'inc00001', name: 'Zeta Labs', emoji: '', amount: 900, cadence: 'monthly', active: true, since: '2024-01-01', createdAt: '2024-01-01T00:00:00.000Z' },
      { id: 'inc00002', name: 'Acme Studio', emoji: '', amount: 1200, cadence: 'monthly', active: true, since: '2024-01-01', createdAt: '2024-01-01T00:00:00.000Z' },
    ],
    payments: [
      { id: 'pay00001', incomeId: null, amount: 50, note: 'Earlier', date: '2025-01-02', createdAt: '2025-01-02T00:00:00.000Z' },
    ],
    goals: [],
    primaryGoalId: null,
    history: [],
    settings: { firstLaunchDone: true, currency: 'EUR', menubarDisplay: 'mrr', theme: 'light', notifyGoal: true, notifyMonthly: true, hotkeyEnabled: true, stripeAutoSync: true },
  },
};

let app;
let page;

before(async () => {
  app = await openApp({ document: seed, clock: Date.parse('2026-12-15T15:00:00Z') });
  page = await app.openMain();
  await dashboardReady(page);
});
after(async () => {
  await app?.close();
});

async function startImport(path) {
  await app.app.debug('POST', '/debug/file-dialog', { answers: [path] });
  await page.getByRole('button', { name: 'Import CSV…', exact: true }).click();
}

async function openImport(path) {
  await startImport(path);
  const d = dialog(page, TITLE);
  await d.getByTestId('import-summary').waitFor();
  return d;
}

const summary = (d) => d.getByTestId('import-summary').textContent();

test('a European bank export: columns changed, tagged with an income, imported exactly', async () => {
  const d = await openImport(join(fixtures, 'eu_bank_1252.csv'));
  const asked = (await app.app.state()).fileDialogs.at(-1);
  assert.equal(asked.kind, 'open');
  assert.deepEqual(asked.filters, [{ name: 'CSV', extensions: ['csv', 'tsv', 'txt'] }]);
  assert.equal(await d.getByTestId('import-facts').textContent(), 'Windows-1252 · separated by semicolons · 1 title line left out');
  assert.equal(await summary(d), '3 payments, €1,814.06 total · 1 row skipped');
  const preview = d.getByTestId('import-preview');
  assert.match(await preview.textContent(), /Apr 3, 2025\s*Überweisung Kunde Müller\s*€1,234.56/);
  assert.match(await d.getByTestId('import-skipped').textContent(), /Row 5\s*Refund or zero amount “-4,90”/);
  // The dialog's picture for the docs, only when BRIGHTFOLD_SCREENSHOTS=1.
  if (process.env.BRIGHTFOLD_SCREENSHOTS === '1') {
    await page.waitForTimeout(300);
    await d.screenshot({ path: join(here, '../../docs/screenshots/main-import-dialog.png'), animations: 'disabled' });
  }

  // The header row read as data is one more skipped row; the names become numbers.
  await d.getByLabel('First row is a header').uncheck();
  await eventually(async () => (await summary(d)) === '3 payments, €1,814.06 total · 2 rows skipped', { message: 'header off' });
  assert.equal(await d.getByLabel('Date').locator('option:checked').textContent(), 'Column 1');
  await d.getByLabel('First row is a header').check();
  await eventually(async () => (await summary(d)).endsWith('1 row skipped'), { message: 'header on' });

  // No note column: every payment reads "Payment"; then the note comes back.
  await d.getByLabel('Note').selectOption({ label: '—' });
  await eventually(async () => /Apr 3, 2025\s*Payment/.test(await preview.textContent()), { message: 'no note' });
  await d.getByLabel('Note').selectOption({ label: 'Verwendungszweck' });
  await eventually(async () => /Überweisung/.test(await preview.textContent()), { message: 'note again' });

  await d.getByLabel('Tag as').selectOption({ label: 'Acme Studio' });
  await d.getByRole('button', { name: 'Import', exact: true }).click();
  await d.waitFor({ state: 'detached' });

  const doc = await eventually(async () => {
    const saved = await app.readDocument();
    return saved.payments.length === 4 && saved;
  }, { message: 'the saved import' });
  const imported = doc.payments.slice(1);
  assert.deepEqual(
    imported.map(({ date, amount, note, incomeId }) => ({ date, amount, note, incomeId })),
    [
      { date: '2025-04-03', amount: 1234.56, note: 'Überweisung Kunde Müller', incomeId: 'inc00002' },
      { date: '2025-04-15', amount: 480, note: 'Honorar „Workshop“', incomeId: 'inc00002' },
      { date: '2025-05-06', amount: 99.5, note: 'Lizenz Köln', incomeId: 'inc00002' },
    ],
  );
  assert.equal(new Set(imported.map((p) => p.createdAt)).size, 1);
  assert.equal(new Set(doc.payments.map((p) => p.id)).size, 4);
  assert.deepEqual(doc.payments[0], seed.data.payments[0]);
  assert.equal(lastNote(doc), 'Imported 3 payments (€1,814.06)');
});

test('the same file again imports nothing unless asked; Cancel imports nothing', async () => {
  const before = await app.readDocument();
  const d = await openImport(join(fixtures, 'eu_bank_1252.csv'));
  assert.equal(await summary(d), 'All 3 payments in this file are already imported');
  const importButton = d.getByRole('button', { name: 'Import', exact: true });
  assert.equal(await importButton.isDisabled(), true);
  await d.getByLabel('Import the 3 payments already imported').check();
  await eventually(async () => (await summary(d)) === '3 payments, €1,814.06 total · 1 row skipped', { message: 'included' });
  assert.equal(await importButton.isEnabled(), true);
  await d.getByRole('button', { name: 'Cancel', exact: true }).click();
  await d.waitFor({ state: 'detached' });

  // A cancelled file dialog opens nothing.
  await startImport(null);
  await eventually(async () => (await app.app.state()).pendingDialogAnswers.length === 0, { message: 'the dialog answered' });
  await page.waitForTimeout(300);
  assert.equal(await dialog(page, TITLE).count(), 0);
  assert.deepEqual(await app.readDocument(), before);
});

test('a file that is no CSV says why and imports nothing', async () => {
  const before = await app.readDocument();
  const path = join(app.app.dataDir, 'statement.csv');
  await writeFile(path, Buffer.from([0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x08, 0x00, 0x00, 0x00]));
  await startImport(path);
  const d = dialog(page, TITLE);
  await d.getByRole('alert').waitFor();
  assert.match(await d.getByRole('alert').textContent(), /isn't text/);
  await d.getByTestId('import-dialog').getByRole('button', { name: 'Close', exact: true }).click();
  await d.waitFor({ state: 'detached' });
  assert.deepEqual(await app.readDocument(), before);
});

test('a headerless semicolon card statement: encoding and amounts chosen, money in imported', async () => {
  const d = await openImport(join(fixtures, 'card_1250_september.csv'));
  assert.equal(await d.getByTestId('import-facts').textContent(), 'Windows-1252 · separated by semicolons');
  assert.equal(await d.getByLabel('Separated by').locator('option:checked').textContent(), 'Semicolon (detected)');
  assert.equal(await d.getByLabel('Date').locator('option:checked').textContent(), 'Column 1');
  // Read as a bank account, the card's charges would be money in.
  assert.equal(await summary(d), '2 payments, €95.07 total · 2 rows skipped');

  await d.getByLabel('Encoding').selectOption({ label: 'Windows-1250' });
  await eventually(async () => (await d.getByTestId('import-facts').textContent()).startsWith('Windows-1250'), { message: 'encoding' });
  await d.getByLabel('Amounts').selectOption({ label: 'Money in is negative (card statements)' });
  await eventually(async () => (await summary(d)) === '2 payments, €524 total · 2 rows skipped', { message: 'money in negative' });
  const preview = d.getByTestId('import-preview');
  assert.match(await preview.textContent(), /Sep 20, 2017\s*Vračilo Merkur\s*€24/);
  assert.match(await d.getByTestId('import-skipped').textContent(), /Row 1\s*Money out “33,87”/);

  await d.getByRole('button', { name: 'Import', exact: true }).click();
  await d.waitFor({ state: 'detached' });
  const doc = await eventually(async () => {
    const saved = await app.readDocument();
    return saved.payments.some((p) => p.date === '2017-09-25') && saved;
  }, { message: 'the saved import' });
  assert.deepEqual(
    doc.payments.filter((p) => p.date.startsWith('2017')).map(({ date, amount, note }) => ({ date, amount, note })),
    [
      { date: '2017-09-20', amount: 24, note: 'Vračilo Merkur' },
      { date: '2017-09-25', amount: 500, note: 'Plačilo kartice' },
    ],
  );
  assert.equal(doc.settings.importLayouts['no header: date;text;date;amount;text'].amounts, 'negativeIn');
});

test('the same file again imports nothing; the next file imports its equal rows', async () => {
  let d = await openImport(join(fixtures, 'card_1250_september.csv'));
  // The choices made for this layout come back.
  assert.equal(await d.getByTestId('import-facts').textContent(), 'Windows-1250 · separated by semicolons · choices from the last import of this layout');
  assert.equal(await summary(d), 'All 2 payments in this file are already imported');
  await d.getByRole('button', { name: 'Cancel', exact: true }).click();
  await d.waitFor({ state: 'detached' });

  d = await openImport(join(fixtures, 'card_1250_october.csv'));
  assert.equal(await summary(d), '2 payments, €48 total · 1 row skipped · 1 already imported');
  await d.getByRole('button', { name: 'Import', exact: true }).click();
  await d.waitFor({ state: 'detached' });
  const doc = await eventually(async () => {
    const saved = await app.readDocument();
    return saved.payments.some((p) => p.date === '2017-10-02') && saved;
  }, { message: 'the second import' });
  assert.deepEqual(
    doc.payments.filter((p) => p.date.startsWith('2017')).map(({ date, amount, note }) => ({ date, amount, note })),
    [
      { date: '2017-09-20', amount: 24, note: 'Vračilo Merkur' },
      { date: '2017-09-25', amount: 500, note: 'Plačilo kartice' },
      { date: '2017-10-02', amount: 24, note: 'Vračilo Merkur' },
      { date: '2017-10-02', amount: 24, note: 'Vračilo Merkur' },
    ],
  );
  assert.equal(lastNote(doc), 'Imported 2 payments (€48)');
});
