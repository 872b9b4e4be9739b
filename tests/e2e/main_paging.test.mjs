// Long lists on the dashboard: the income and payment cards show a page of
// rows and a "Show more" row that fetches the next page, while counts and
// sums cover every record.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, dashboardReady, eventually } from './main_helpers.mjs';

let app;
let page;

const incomes = Array.from({ length: 55 }, (_, i) => ({
  id: `inc${String(i).padStart(5, '0')}`,
  name: `Client ${i}`,
  emoji: '',
  amount: 100 + i,
  cadence: 'monthly',
  active: true,
  since: '2024-01-01',
  createdAt: '2024-01-01T00:00:00.000Z',
}));
// Newest first on the card: payment 119 is dated last. The even ones belong
// to the first income, whose detail pages them too.
const payments = Array.from({ length: 120 }, (_, i) => ({
  id: `pay${String(i).padStart(5, '0')}`,
  incomeId: i % 2 === 0 ? 'inc00000' : null,
  amount: 10,
  note: `Invoice ${i}`,
  date: `2024-${String(1 + Math.floor(i / 28)).padStart(2, '0')}-${String(1 + (i % 28)).padStart(2, '0')}`,
  createdAt: '2024-06-01T00:00:00.000Z',
}));

before(async () => {
  app = await openApp({
    document: {
      data: { incomes, payments, goals: [], primaryGoalId: null, history: [], settings: { firstLaunchDone: true, currency: 'USD' } },
    },
  });
  page = await app.openMain();
  await dashboardReady(page);
});
after(async () => {
  await app?.close();
});

const paymentRows = () => page.getByTestId('payments-card').locator('[data-testid=payment-row]');
const paymentsMore = () => page.getByTestId('payments-card').getByTestId('show-more-row');

test('payments come a page at a time, newest first, with exact totals', async () => {
  const card = page.getByTestId('payments-card');
  await eventually(async () => (await paymentRows().count()) === 50, { message: '50 payment rows' });
  assert.equal(await paymentRows().first().getAttribute('data-id'), 'pay00119');
  assert.match(await card.locator('.pill').innerText(), /120/);
  await eventually(async () => (await card.locator('.pay-summary').innerText()).includes('$1,200'), {
    message: 'the all-time sum of every payment',
  });
  assert.match(await paymentsMore().innerText(), /70 more payments/);

  await paymentsMore().getByRole('button', { name: 'Show 50 more' }).click();
  await eventually(async () => (await paymentRows().count()) === 100, { message: '100 payment rows' });
  await paymentsMore().getByRole('button', { name: 'Show 20 more' }).click();
  await eventually(async () => (await paymentRows().count()) === 120, { message: 'all payment rows' });
  assert.equal(await paymentsMore().count(), 0);
  assert.equal(await paymentRows().last().getAttribute('data-id'), 'pay00000');
});

test('the income list pages the same way', async () => {
  const rows = page.getByTestId('income-card').locator('[data-testid=income-row]');
  assert.equal(await rows.count(), 50);
  const more = page.getByTestId('income-card').getByTestId('show-more-row');
  assert.match(await more.innerText(), /5 more incomes/);
  await more.getByRole('button', { name: 'Show 5 more' }).click();
  await eventually(async () => (await rows.count()) === 55, { message: 'all income rows' });
  assert.equal(await more.count(), 0);
});

test("an income's payments page the same way in its detail", async () => {
  await page.getByRole('button', { name: 'Details for Client 0' }).click();
  const detail = page.getByTestId('income-detail');
  await detail.waitFor();
  const rows = detail.getByTestId('detail-payments').locator('li:not([data-testid=show-more-row])');
  const more = detail.getByTestId('show-more-row');
  await eventually(async () => (await rows.count()) === 50, { message: '50 detail rows' });
  assert.equal(await detail.getByText(/^Payments \(/).textContent(), 'Payments (60)');
  assert.match(await rows.first().innerText(), /Invoice 118/);
  assert.match(await more.innerText(), /10 more payments/);
  await more.getByRole('button', { name: 'Show 10 more' }).click();
  await eventually(async () => (await rows.count()) === 60, { message: 'all detail rows' });
  assert.equal(await more.count(), 0);
  assert.match(await rows.last().innerText(), /Invoice 0/);
  await page.keyboard.press('Escape');
});
