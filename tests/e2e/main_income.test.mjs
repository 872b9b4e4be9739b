// The income card and its dialogs, used as a person would: add, edit (a rate
// change and a correction), pause, resume and delete an income, and the
// two-click delete. Each step checks the saved document, not only the screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, dashboardReady, dialog, incomeRow, eventually, lastNote } from './main_helpers.mjs';

let app;
let page;

before(async () => {
  app = await openApp();
  page = await app.openMain();
  await dashboardReady(page);
});
after(async () => {
  await app?.close();
});

async function addIncome(name, amount, cadence = 'monthly') {
  await page.getByRole('button', { name: 'Add income', exact: true }).first().click();
  const d = dialog(page, 'New income');
  await d.getByLabel('Name').fill(name);
  await d.getByLabel('Amount').fill(String(amount));
  await d.getByLabel('Billing').selectOption(cadence);
  await d.getByLabel('Since', { exact: true }).fill('2024-01-01');
  await d.getByRole('button', { name: 'Add income' }).click();
  await d.waitFor({ state: 'detached' });
}

test('empty document offers Stripe and manual entry', async () => {
  const card = page.getByTestId('income-card');
  await card.getByText('No income yet').waitFor();
  await card.getByText('Import your subscriptions from Stripe, or add income by hand.').waitFor();
  await card.getByRole('button', { name: 'Connect Stripe…' }).waitFor();
  await card.getByRole('button', { name: 'or add income manually' }).waitFor();
  await page.getByText('Add an income to see MRR over time').waitFor();
});

test('the editor previews MRR and keeps submit disabled until valid', async () => {
  await page.getByRole('button', { name: 'Add income', exact: true }).first().click();
  const d = dialog(page, 'New income');
  const submit = d.getByRole('button', { name: 'Add income' });
  assert.equal(await submit.isDisabled(), true);
  await d.getByText('Enter a name and an amount to see the MRR').waitFor();
  await d.getByLabel('Name').fill('Preview Co');
  await d.getByLabel('Amount').fill('100');
  await d.getByLabel('Billing').selectOption('weekly');
  await d.getByText('= $433.33 per month of MRR').waitFor();
  // Weekly incomes choose a weekday; daily ones have no pay day.
  await d.getByLabel('Pay day').selectOption({ label: 'Every Friday' });
  await d.getByLabel('Billing').selectOption('daily');
  await eventually(async () => (await d.getByLabel('Pay day').count()) === 0, { message: 'no pay day for daily' });
  await d.getByLabel('Billing').selectOption('yearly');
  await d.getByLabel('Amount').fill('1200');
  await d.getByText('= $100 per month of MRR').waitFor();
  await d.getByText('Day of the billing month — billing months follow the since date.').waitFor();
  await d.getByLabel('Amount').fill('0');
  await eventually(() => submit.isDisabled(), { message: 'submit disabled for amount 0' });
  // Escape closes the dialog without saving anything.
  await page.keyboard.press('Escape');
  await d.waitFor({ state: 'detached' });
  const doc = await app.readDocument();
  assert.equal(doc.incomes.length, 0);
});

test('adding an income saves it with its note and shows it in the list', async () => {
  await addIncome('Acme Co', 6000);
  const doc = await eventually(async () => {
    const d = await app.readDocument();
    return d.incomes.length === 1 && d;
  });
  const income = doc.incomes[0];
  assert.equal(income.name, 'Acme Co');
  assert.equal(income.amount, 6000);
  assert.equal(income.cadence, 'monthly');
  assert.equal(income.active, true);
  assert.equal(income.since, '2024-01-01');
  assert.match(income.id, /^[0-9a-f]{8}$/);
  assert.equal(lastNote(doc), 'Added Acme Co ($6,000 per month)');
  const row = incomeRow(page, 'Acme Co');
  await row.getByText('$6,000 per month · since Jan 2024').waitFor();
  await page.getByTestId('mrr-card').getByText('$6,000').waitFor();
});

test('a changed amount asks how the new rate applies; a rate change keeps history', async () => {
  await incomeRow(page, 'Acme Co').getByRole('button', { name: 'Edit Acme Co' }).click({ force: true });
  const d = dialog(page, 'Edit income');
  // Only the name changed: no rate question.
  await d.getByLabel('Name').fill('Acme Co');
  assert.equal(await d.getByTestId('rate-question').count(), 0);
  await d.getByLabel('Amount').fill('7200');
  const q = d.getByTestId('rate-question');
  await q.waitFor();
  await q.getByRole('radio', { name: 'Rate change, effective' }).check();
  await q.locator('input[type=date]').fill('2025-06-01');
  await d.getByRole('button', { name: 'Save changes' }).click();
  await d.waitFor({ state: 'detached' });
  const doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.incomes[0].amount === 7200 && x;
  });
  const inc = doc.incomes[0];
  assert.equal(lastNote(doc), 'Changed Acme Co to $7,200 per month');
  assert.ok(Array.isArray(inc.rates) && inc.rates.length >= 2, 'rate history kept');
  assert.equal(inc.rates[0].amount, 6000);
  assert.deepEqual(
    inc.rates.map((r) => r.amount).slice(-1),
    [7200],
  );
  assert.ok(inc.rates.some((r) => r.from === '2025-06-01' && r.amount === 7200));

  // The detail shows the rate history, newest first, and the payments.
  await incomeRow(page, 'Acme Co').getByRole('button', { name: 'Details for Acme Co' }).click();
  const detail = dialog(page, 'Income');
  await detail.getByText('Rate history').waitFor();
  const first = detail.getByTestId('rate-history').locator('li').first();
  assert.match(await first.innerText(), /\$7,200 per month/);
  assert.match(await first.innerText(), /current/);
  await detail.getByRole('button', { name: 'Edit' }).click();
  await dialog(page, 'Edit income').waitFor();
  await page.keyboard.press('Escape');
  await dialog(page, 'Edit income').waitFor({ state: 'detached' });
});

test('a correction rewrites the rate history', async () => {
  await incomeRow(page, 'Acme Co').getByRole('button', { name: 'Edit Acme Co' }).click({ force: true });
  const d = dialog(page, 'Edit income');
  await d.getByLabel('Amount').fill('7000');
  await d.getByRole('radio', { name: /Correction — this was always the rate/ }).check();
  await d.getByRole('button', { name: 'Save changes' }).click();
  const doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.incomes[0].amount === 7000 && x;
  });
  assert.equal(doc.incomes[0].rates, undefined);
  assert.ok(lastNote(doc).startsWith('Corrected Acme Co to $7,000 per month'), lastNote(doc));
});

test('an end date saves an Ended note, clearing it a Reopened note', async () => {
  await incomeRow(page, 'Acme Co').getByRole('button', { name: 'Edit Acme Co' }).click({ force: true });
  let d = dialog(page, 'Edit income');
  await d.getByLabel('Ended (optional)').fill('2099-03-05');
  await d.getByRole('button', { name: 'Save changes' }).click();
  let doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.incomes[0].until === '2099-03-05' && x;
  });
  assert.equal(lastNote(doc), 'Ended Acme Co (Mar 5, 2099)');
  await incomeRow(page, 'Acme Co').getByText('Ends Mar 5, 2099').waitFor();

  await incomeRow(page, 'Acme Co').getByRole('button', { name: 'Edit Acme Co' }).click({ force: true });
  d = dialog(page, 'Edit income');
  await d.getByLabel('Ended (optional)').fill('');
  await d.getByRole('button', { name: 'Save changes' }).click();
  doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.incomes[0].until === undefined && x;
  });
  assert.equal(lastNote(doc), 'Reopened Acme Co');
});

test('the switch pauses and resumes an income', async () => {
  const sw = page.getByRole('switch', { name: 'Acme Co active' });
  assert.equal(await sw.getAttribute('aria-checked'), 'true');
  assert.equal(await sw.getAttribute('title'), 'Pause this income');
  await sw.click();
  let doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.incomes[0].active === false && x;
  });
  assert.equal(lastNote(doc), 'Paused Acme Co');
  await eventually(async () => (await sw.getAttribute('aria-checked')) === 'false');
  await incomeRow(page, 'Acme Co').getByText('Paused', { exact: true }).waitFor();
  assert.equal(await sw.getAttribute('title'), 'Resume this income');
  await page.getByTestId('mrr-card').getByText('$0').waitFor();

  await sw.click();
  doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.incomes[0].active === true && x;
  });
  assert.equal(lastNote(doc), 'Resumed Acme Co');
});

test('delete needs a second click within 2,500 ms', async () => {
  await addIncome('Beta Ltd', 50);
  await eventually(async () => (await app.readDocument()).incomes.length === 2);
  const row = incomeRow(page, 'Beta Ltd');
  const del = row.getByRole('button', { name: 'Delete Beta Ltd' });
  await row.hover();
  await del.click();
  assert.equal(await del.getAttribute('title'), 'Click again to delete');
  // Let the arming run out: the next click arms again instead of deleting.
  await page.waitForTimeout(2700);
  assert.equal(await del.getAttribute('title'), 'Delete');
  await row.hover();
  await del.click();
  await page.waitForTimeout(300);
  assert.equal((await app.readDocument()).incomes.length, 2, 'a late second click only arms');
  assert.equal(await del.getAttribute('title'), 'Click again to delete');
  // Arming another row disarms this one.
  const other = incomeRow(page, 'Acme Co').getByRole('button', { name: 'Delete Acme Co' });
  await incomeRow(page, 'Acme Co').hover();
  await other.click();
  assert.equal(await del.getAttribute('title'), 'Delete');
  assert.equal(await other.getAttribute('title'), 'Click again to delete');
  // Two quick clicks delete.
  await row.hover();
  await del.click();
  await del.click();
  const doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.incomes.length === 1 && x;
  });
  assert.equal(doc.incomes[0].name, 'Acme Co');
  assert.equal(lastNote(doc), 'Removed Beta Ltd');
  await row.waitFor({ state: 'detached' });
});
