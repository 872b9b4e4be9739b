// The MRR movements card under the chart, driven through the income editor as
// a person would: add incomes, raise one, lower one, end one, and read where
// this month's change came from.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { openApp, dashboardReady, dialog, incomeRow, eventually } from './main_helpers.mjs';

let app;
let page;

before(async () => {
  app = await openApp({ clock: new Date(2025, 2, 20, 12).getTime() });
  page = await app.openMain();
  await dashboardReady(page);
});
after(async () => {
  await app?.close();
});

async function addIncome(name, amount, since) {
  await page.getByRole('button', { name: 'Add income', exact: true }).first().click();
  const d = dialog(page, 'New income');
  await d.getByLabel('Name').fill(name);
  await d.getByLabel('Amount').fill(String(amount));
  await d.getByLabel('Since', { exact: true }).fill(since);
  await d.getByRole('button', { name: 'Add income' }).click();
  await d.waitFor({ state: 'detached' });
}

async function changeRate(name, amount, from) {
  await incomeRow(page, name).getByRole('button', { name: `Edit ${name}` }).click({ force: true });
  const d = dialog(page, 'Edit income');
  await d.getByLabel('Amount').fill(String(amount));
  const q = d.getByTestId('rate-question');
  await q.getByRole('radio', { name: 'Rate change, effective' }).check();
  await q.locator('input[type=date]').fill(from);
  await d.getByRole('button', { name: 'Save changes' }).click();
  await d.waitFor({ state: 'detached' });
}

test('the card shows its empty state before any income', async () => {
  await page.getByTestId('movements-empty').waitFor();
});

test('new, expansion, contraction and churn of this month, with the ratios', async () => {
  await addIncome('Acme Co', 1000, '2025-01-01');
  await addIncome('Cobalt', 500, '2024-12-01');
  await addIncome('Beta LLC', 400, '2025-03-02');
  await changeRate('Acme Co', 1200, '2025-03-05');
  await changeRate('Cobalt', 300, '2025-03-10');

  await incomeRow(page, 'Beta LLC').getByRole('button', { name: 'Edit Beta LLC' }).click({ force: true });
  const d = dialog(page, 'Edit income');
  await d.getByLabel('Ended (optional)').fill('2025-03-15');
  await d.getByRole('button', { name: 'Save changes' }).click();
  await d.waitFor({ state: 'detached' });

  const card = page.getByTestId('movements-card');
  await eventually(
    async () =>
      (await card.getByTestId('movements-this-month').innerText()) ===
      '+$400 new · +$200 expansion · −$200 contraction · −$400 churn',
    { message: 'this month line', timeout: 15000 },
  );
  assert.equal(await card.getByTestId('movements-quick-ratio').innerText(), 'Quick ratio 1.0');
  await card.getByText('Net MRR churn 26.7%').waitFor();

  // The 3M timeframe shows Dec through Mar; the tooltip names the incomes.
  const bars = card.getByTestId('movements-bar');
  assert.equal(await bars.count(), 4);
  await bars.last().hover();
  const tip = card.getByTestId('movements-tooltip');
  await tip.getByText('Mar 2025').waitFor();
  assert.match(await tip.innerText(), /Churn\s+−\$400\s+Beta LLC/);
  assert.match(await tip.innerText(), /Net \+\$0|Net \$0/);

  // The card follows the chart's timeframe.
  await page.getByRole('tab', { name: '1W' }).click();
  await eventually(async () => (await bars.count()) === 1, { message: 'one month for 1W' });
});

test('a two-year document in light and dark', async () => {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const realistic = JSON.parse(readFileSync(path.join(here, 'fixtures/realistic.json'), 'utf8'));
  for (const theme of ['light', 'dark']) {
    const doc = structuredClone(realistic);
    doc.data.settings.theme = theme;
    const other = await openApp({
      document: doc,
      clock: Date.parse('2026-12-15T15:00:00Z'),
      viewport: { width: 1120, height: 1400 },
    });
    try {
      const p = await other.openMain();
      await dashboardReady(p);
      await p.getByRole('tab', { name: 'All' }).click();
      const card = p.getByTestId('movements-card');
      // January 2024 through December 2026.
      await eventually(async () => (await card.getByTestId('movements-bar').count()) === 36, {
        message: '36 months for all time',
        timeout: 15000,
      });
      await card.getByTestId('movements-bar').nth(22).hover();
      await card.getByTestId('movements-tooltip').waitFor();
      if (process.env.BRIGHTFOLD_SCREENSHOTS === '1') {
        await p.waitForTimeout(300);
        await p.locator('.movements-card').screenshot({
          path: path.resolve(here, `../../docs/screenshots/main-movements-${theme}.png`),
          animations: 'disabled',
        });
      }
    } finally {
      await other.close();
    }
  }
});
