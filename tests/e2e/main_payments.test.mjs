// Payments: log, edit and delete, the income detail's "Log payment" preset and
// the popover's request events, checking the saved document each time.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, dashboardReady, dialog, incomeRow, paymentRow, eventually, lastNote } from './main_helpers.mjs';

let app;
let page;

const seed = {
  data: {
    incomes: [
      { id: 'aaaa0001', name: 'Acme Co', emoji: '💼', amount: 1000, cadence: 'monthly', active: true, since: '2024-01-01', createdAt: '2024-01-01T00:00:00.000Z' },
      { id: 'aaaa0002', name: 'Zeta Ltd', emoji: '', amount: 200, cadence: 'monthly', active: true, since: '2024-01-01', createdAt: '2024-01-01T00:00:00.000Z' },
    ],
    payments: [
      { id: 'bbbb0001', incomeId: 'dead0000', amount: 75, note: 'Orphan fee', date: '2024-05-01', createdAt: '2024-05-01T00:00:00.000Z' },
    ],
    goals: [],
    primaryGoalId: null,
    history: [],
    settings: { firstLaunchDone: true, currency: 'USD' },
  },
};

before(async () => {
  app = await openApp({ document: seed });
  page = await app.openMain();
  await dashboardReady(page);
});
after(async () => {
  await app?.close();
});

test('logging a payment with a source saves it with its note', async () => {
  await page.getByTestId('payments-card').getByRole('button', { name: 'Log payment' }).click();
  const d = dialog(page, 'Log payment');
  const submit = d.getByRole('button', { name: 'Log payment' });
  assert.equal(await d.getByLabel('Source (optional)').inputValue(), '');
  assert.match(await d.getByLabel('Received').inputValue(), /^\d{4}-\d{2}-\d{2}$/);
  assert.equal(await submit.isDisabled(), true);
  await d.getByLabel('Amount').fill('0');
  await page.waitForTimeout(150);
  assert.equal(await submit.isDisabled(), true, 'amount 0 keeps submit disabled');
  await d.getByLabel('Amount').fill('500');
  await d.getByLabel('Received').fill('2025-03-05');
  await d.getByLabel('Source (optional)').selectOption({ label: 'Acme Co' });
  await d.getByLabel('Note (optional)').fill('  Website build  ');
  await eventually(async () => !(await submit.isDisabled()));
  await submit.click();
  await d.waitFor({ state: 'detached' });
  const doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.payments.length === 2 && x;
  });
  const p = doc.payments[1];
  assert.equal(p.amount, 500);
  assert.equal(p.incomeId, 'aaaa0001');
  assert.equal(p.note, 'Website build');
  assert.equal(p.date, '2025-03-05');
  assert.equal(lastNote(doc), 'Received $500 from Acme Co');
  const row = paymentRow(page, 'Website build');
  await row.getByText('Acme Co · Mar 5, 2025').waitFor();
  // The orphan payment shows no income name.
  assert.doesNotMatch(await paymentRow(page, 'Orphan fee').innerText(), /·/);
});

test('editing a payment whose income is gone starts at "No source"', async () => {
  const row = paymentRow(page, 'Orphan fee');
  await row.hover();
  await row.getByRole('button', { name: 'Edit payment' }).click();
  const d = dialog(page, 'Edit payment');
  assert.equal(await d.getByLabel('Source (optional)').inputValue(), '');
  assert.equal(await d.getByLabel('Amount').inputValue(), '75');
  await d.getByLabel('Amount').fill('80');
  await d.getByRole('button', { name: 'Save changes' }).click();
  const doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.payments[0].amount === 80 && x;
  });
  assert.equal(doc.payments[0].incomeId, null);
  assert.equal(doc.history.length, 1, 'editing a payment adds no note');
});

test('a payment without a source has no "from" in its note', async () => {
  await page.getByTestId('payments-card').getByRole('button', { name: 'Log payment' }).click();
  const d = dialog(page, 'Log payment');
  await d.getByLabel('Amount').fill('1250.5');
  await d.getByLabel('Note (optional)').fill('Workshop');
  await d.getByLabel('Note (optional)').press('Enter');
  await d.waitFor({ state: 'detached' });
  const doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.payments.length === 3 && x;
  });
  assert.equal(lastNote(doc), 'Received $1,250.5');
  assert.equal(doc.payments[2].incomeId, null);
});

test('the income detail logs a payment for that income', async () => {
  await incomeRow(page, 'Zeta Ltd').getByRole('button', { name: 'Details for Zeta Ltd' }).click();
  const detail = dialog(page, 'Income');
  await detail.getByText('Lifetime earned').waitFor();
  await detail.getByRole('button', { name: 'Log payment' }).click();
  const d = dialog(page, 'Log payment');
  assert.equal(await d.getByLabel('Source (optional)').inputValue(), 'aaaa0002');
  await d.getByRole('button', { name: 'Cancel' }).click();
  await d.waitFor({ state: 'detached' });
  assert.equal(await dialog(page, 'Income').count(), 0, 'the detail closed when handing over');
});

test('the popover request opens the payment editor with no source', async () => {
  await app.invoke('request_add_payment');
  const d = dialog(page, 'Log payment');
  await d.waitFor();
  assert.equal(await d.getByLabel('Source (optional)').inputValue(), '');
  await page.keyboard.press('Escape');
  await d.waitFor({ state: 'detached' });
});

test('deleting a payment takes two clicks and removes it', async () => {
  const row = paymentRow(page, 'Workshop');
  await row.hover();
  const del = row.getByRole('button', { name: 'Delete payment' });
  await del.click();
  assert.equal(await del.getAttribute('title'), 'Click again to delete');
  assert.equal((await app.readDocument()).payments.length, 3);
  await del.click();
  const doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.payments.length === 2 && x;
  });
  assert.ok(!doc.payments.some((p) => p.note === 'Workshop'));
  await row.waitFor({ state: 'detached' });
});
