// Renders the settings view (light and dark, Stripe connected), the two steps
// of the Stripe connect dialog and the disconnect question. The pictures are
// written to docs/screenshots/ only when BRIGHTFOLD_SCREENSHOTS=1; without it
// the test still walks through every state.
import { test } from 'node:test';
import { mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { startApp, launchBrowser } from './harness.mjs';
import { dashboardReady, dialog } from './main_helpers.mjs';
import { startFakeStripe } from './fake_stripe.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const shotsDir = path.resolve(here, '../../docs/screenshots');
const writeShots = process.env.BRIGHTFOLD_SCREENSHOTS === '1';
const CLOCK = Date.parse('2026-12-15T15:00:00Z');

async function shot(locator, name) {
  if (!writeShots) return;
  mkdirSync(shotsDir, { recursive: true });
  await locator.screenshot({ path: path.join(shotsDir, `main-${name}.png`), animations: 'disabled' });
}

function seed(theme, connected) {
  return {
    incomes: [
      { id: 'aaaa0001', name: 'Acme Studio', emoji: '', amount: 4200, cadence: 'monthly', active: true, since: '2024-01-01', createdAt: '2024-01-01T00:00:00.000Z' },
    ],
    payments: [],
    goals: [{ id: 'gggg0001', name: 'Ten thousand', emoji: '🎯', metric: 'mrr', target: 10000, createdAt: '2024-01-01T00:00:00.000Z' }],
    primaryGoalId: 'gggg0001',
    history: [{ at: '2026-12-01T00:00:00.000Z', mrr: 4200, note: 'Added Acme Studio ($4,200 per month)' }],
    settings: {
      firstLaunchDone: true, theme, currency: 'USD', menubarDisplay: 'mrr',
      ...(connected
        ? { stripeConnected: true, stripeAccountLabel: 'rk_live_\u2026a9F3', stripeTestMode: true, stripeLastSyncAt: '2026-12-15T14:48:00.000Z' }
        : {}),
    },
  };
}

async function openMain(t, app, colorScheme) {
  const browser = await launchBrowser(t);
  const context = await browser.newContext({ viewport: { width: 1100, height: 1000 }, colorScheme, deviceScaleFactor: 1 });
  const page = await context.newPage();
  await page.goto(app.main);
  await dashboardReady(page);
  return page;
}

for (const theme of ['light', 'dark']) {
  test(`settings view, ${theme}`, async (t) => {
    const app = await startApp(t, { seed: seed(theme, true) });
    await app.setClock(CLOCK);
    const page = await openMain(t, app, theme);
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    const d = dialog(page, 'Settings');
    await d.getByText('synced 12m ago', { exact: false }).waitFor();
    await page.waitForTimeout(400);
    await shot(d, `settings-${theme}`);
    if (theme === 'light') {
      // The lower half: data, updates and the reset.
      await d.locator('.settings-scroll').evaluate((el) => (el.scrollTop = el.scrollHeight));
      await page.waitForTimeout(200);
      await shot(d, 'settings-data');
      await d.locator('.settings-scroll').evaluate((el) => (el.scrollTop = 0));
      await d.getByRole('button', { name: 'Disconnect…' }).click();
      await d.getByTestId('disconnect-question').waitFor();
      await shot(d.getByTestId('stripe-section'), 'stripe-disconnect');
    }
  });
}

test('Stripe connect dialog, both steps', async (t) => {
  const stripe = await startFakeStripe(t);
  const app = await startApp(t, { args: ['--stripe-api', stripe.api], seed: seed('light', false) });
  const page = await openMain(t, app, 'light');
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await dialog(page, 'Settings').getByRole('button', { name: 'Connect…' }).click();
  const d = dialog(page, 'Connect Stripe');
  await d.getByLabel('Restricted key').fill('sk_live_abcdefgh');
  await d.getByRole('alert').waitFor();
  await page.waitForTimeout(300);
  await shot(d, 'stripe-connect-key');
  await d.getByLabel('Restricted key').fill('rk_test_fakeKey0000000000001234');
  await d.getByRole('button', { name: 'Connect', exact: true }).click();
  await d.getByTestId('stripe-connect-preview').waitFor();
  await page.waitForTimeout(300);
  await shot(d, 'stripe-connect-preview');
  await d.getByRole('button', { name: 'Cancel', exact: true }).click();
});
