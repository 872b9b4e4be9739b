// The Stripe connection panel as a person uses it, against the fake Stripe
// server: "Connect Stripe…" of the empty income list, the key step (a full
// secret key is refused before any request, a refused key shows Stripe's
// message), the preview with its include, link and payment choices, the
// import, and the settings section's "Sync now" and both ways to disconnect.
// The key ends up in the key store only: never in the document, the output
// of the process or any reply a page received.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, launchBrowser } from './harness.mjs';
import { dashboardReady, dialog, eventually } from './main_helpers.mjs';
import { startFakeStripe } from './fake_stripe.mjs';

const KEY = 'rk_test_fakeKey0000000000001234';
const DASH = '\u2014';

async function openMain(t, app) {
  const browser = await launchBrowser(t);
  const context = await browser.newContext({ viewport: { width: 1100, height: 900 }, colorScheme: 'light' });
  const page = await context.newPage();
  // Every reply the page receives from the bridge, to look for the key.
  const replies = [];
  page.on('response', async (res) => {
    if (res.url().includes('/bridge/')) replies.push(await res.text().catch(() => ''));
  });
  await page.goto(app.main);
  await dashboardReady(page);
  return { page, replies };
}

const notes = (doc) => doc.history.map((h) => h.note);

test('connect from the empty income list, choose, import, sync, disconnect keeping the records', async (t) => {
  const stripe = await startFakeStripe(t);
  const app = await startApp(t, {
    args: ['--stripe-api', stripe.api],
    seed: { incomes: [], payments: [], goals: [], history: [], settings: { firstLaunchDone: true } },
  });
  const { page, replies } = await openMain(t, app);

  await page.getByRole('button', { name: 'Connect Stripe…', exact: true }).click();
  const d = dialog(page, 'Connect Stripe');
  await d.getByText('the key never leaves this computer').waitFor();
  const field = d.getByLabel('Restricted key');
  assert.equal(await field.getAttribute('type'), 'password');
  assert.equal(await field.getAttribute('placeholder'), 'rk_live_…');
  const connect = d.getByRole('button', { name: 'Connect', exact: true });
  assert.equal(await connect.isDisabled(), true);

  // A full secret key: the warning, Connect stays disabled, no request made.
  await stripe.admin('clear-requests');
  await field.fill('  sk_live_abcdefghijklmnop');
  await d.getByText('That is a full secret key. Brightfold only accepts read-only restricted keys (rk_live_… or rk_test_…).').waitFor();
  assert.equal(await connect.isDisabled(), true);
  await field.press('Enter');
  await page.waitForTimeout(300);
  assert.deepEqual(await stripe.requests(), []);
  assert.equal(await app.invoke('stripe_has_key'), false);

  // A key Stripe refuses: its message under the field, nothing stored.
  await stripe.admin('key', { key: 'rk_test_somethingElse' });
  await field.fill(KEY);
  await connect.click();
  await d.getByRole('alert').filter({ hasText: 'Invalid API Key provided' }).waitFor();
  assert.equal(await app.invoke('stripe_has_key'), false);
  await stripe.admin('key', { key: KEY });

  // The preview.
  await field.fill(`  ${KEY} `);
  await connect.click();
  const preview = d.getByTestId('stripe-connect-preview');
  await preview.waitFor();
  assert.equal(
    (await preview.locator('p').first().textContent()).trim(),
    'Found 5 subscriptions and 6 one-off payments. Review what to import:',
  );
  assert.deepEqual(await preview.locator('p strong').allTextContents(), ['5', '6']);
  const boxes = preview.locator('.sub-row').getByRole('checkbox');
  assert.equal(await boxes.count(), 5);
  const firstName = (await boxes.first().getAttribute('aria-label')).replace(/^Import /, '');
  const lastName = (await boxes.last().getAttribute('aria-label')).replace(/^Import /, '');
  await preview.getByText(`6 charges totaling $240 ${DASH} kept separate from MRR`).waitFor();
  const importButton = d.getByRole('button', { name: 'Import 5 subscriptions + 6 payments', exact: true });
  await importButton.waitFor();
  await preview.getByRole('checkbox', { name: `Import ${lastName}`, exact: true }).uncheck();
  await preview.getByRole('checkbox', { name: 'Import one-off payments' }).uncheck();
  await d.getByRole('button', { name: 'Import 4 subscriptions', exact: true }).click();
  await d.waitFor({ state: 'detached' });

  const doc = await eventually(async () => {
    const x = await app.storedDocument();
    return x?.settings?.stripeConnected && x;
  }, { message: 'connected document' });
  assert.deepEqual(notes(doc), [`Connected Stripe ${DASH} imported 4 subscriptions`]);
  assert.equal(doc.incomes.length, 4);
  assert.ok(doc.incomes.some((i) => i.name === firstName));
  assert.ok(!doc.incomes.some((i) => i.name === lastName));
  assert.deepEqual(doc.payments, []);
  assert.equal(doc.stripeExcluded.length, 1 + 6);
  assert.equal(doc.settings.stripeAccountLabel, 'rk_test_\u20261234');
  assert.equal(doc.settings.stripeTestMode, true);
  assert.equal(await app.invoke('stripe_has_key'), true);

  // "Sync automatically" is a working copy, stored with the other settings.
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  let s = dialog(page, 'Settings');
  const autoSync = s.getByRole('switch', { name: 'Sync automatically', exact: true });
  assert.equal(await autoSync.getAttribute('aria-checked'), 'true');
  await autoSync.click();
  assert.equal(await autoSync.getAttribute('aria-checked'), 'false');
  assert.equal((await app.storedDocument()).settings.stripeAutoSync, true);
  await s.getByRole('button', { name: 'Save settings', exact: true }).click();
  await s.waitFor({ state: 'detached' });
  await eventually(async () => (await app.storedDocument()).settings.stripeAutoSync === false, { message: 'auto sync off' });

  // The settings section.
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  s = dialog(page, 'Settings');
  const section = s.getByTestId('stripe-section');
  await section.getByText('Connected').waitFor();
  await section.getByText('Test mode').waitFor();
  assert.equal(await section.getByTestId('stripe-account').textContent(), 'rk_test_\u20261234 \u00b7 synced just now');
  await stripe.admin('delay', { ms: 600 });
  await section.getByRole('button', { name: 'Sync now' }).click();
  await section.getByRole('button', { name: 'Syncing…' }).waitFor();
  await section.getByRole('button', { name: 'Sync now' }).waitFor({ timeout: 20000 });
  await stripe.admin('delay', { ms: 0 });

  // A sync error shows in the section.
  await stripe.admin('key', { key: 'rk_test_revoked' });
  await section.getByRole('button', { name: 'Sync now' }).click();
  await section.getByTestId('stripe-error').waitFor({ timeout: 20000 });
  await stripe.admin('key', { key: KEY });

  await section.getByRole('button', { name: 'Disconnect…' }).click();
  await section.getByText('What should happen to the incomes and payments imported from Stripe?').waitFor();
  await section.getByRole('button', { name: 'Cancel', exact: true }).click();
  await section.getByRole('button', { name: 'Disconnect…' }).click();
  await section.getByRole('button', { name: 'Keep as manual' }).click();
  await s.waitFor({ state: 'detached' });
  const kept = await eventually(async () => {
    const x = await app.storedDocument();
    return x.settings.stripeConnected === false && x;
  }, { message: 'disconnected' });
  assert.equal(notes(kept).at(-1), 'Disconnected Stripe');
  assert.equal(kept.incomes.length, 4);
  assert.ok(kept.incomes.every((i) => i.source === undefined && i.stripeId === undefined));
  assert.equal(kept.stripeExcluded, undefined);
  assert.equal(await app.invoke('stripe_has_key'), false);

  // The key went nowhere else.
  assert.ok(!JSON.stringify(kept).includes('fakeKey'), 'not in the document');
  assert.ok(!app.output.includes('fakeKey'), 'not in the output');
  assert.ok(replies.length > 10);
  assert.ok(!replies.some((r) => r.includes('fakeKey')), 'not in any page reply');
});

test('preselected link by name, cancel on the preview, and disconnect removing the imported records', async (t) => {
  const stripe = await startFakeStripe(t);
  const manual = {
    id: 'aa11bb22', name: '  acme STUDIO ', emoji: '', amount: 60, cadence: 'monthly', active: true,
    since: '2025-01-01', createdAt: '2025-01-01T00:00:00.000Z',
  };
  const app = await startApp(t, {
    args: ['--stripe-api', stripe.api],
    seed: { incomes: [manual], payments: [], goals: [], history: [], settings: { firstLaunchDone: true } },
  });
  const { page } = await openMain(t, app);

  const openDialog = async () => {
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    const s = dialog(page, 'Settings');
    await s.getByTestId('stripe-section').getByText('Not connected').waitFor();
    await s.getByRole('button', { name: 'Connect…', exact: true }).click();
    await s.waitFor({ state: 'detached' });
    const d = dialog(page, 'Connect Stripe');
    await d.getByLabel('Restricted key').fill(KEY);
    await d.getByRole('button', { name: 'Connect', exact: true }).click();
    await d.getByTestId('stripe-connect-preview').waitFor();
    return d;
  };

  // Cancel on the preview removes the stored key and changes nothing.
  let d = await openDialog();
  assert.equal(await app.invoke('stripe_has_key'), true);
  await d.getByRole('button', { name: 'Cancel', exact: true }).click();
  await d.waitFor({ state: 'detached' });
  assert.equal(await app.invoke('stripe_has_key'), false);
  assert.notEqual((await app.storedDocument()).settings.stripeConnected, true);

  d = await openDialog();
  const link = d.getByRole('combobox', { name: 'Link Acme Studio to an existing income' });
  assert.equal(await link.inputValue(), 'aa11bb22');
  await d.getByRole('button', { name: 'Import 5 subscriptions + 6 payments' }).click();
  await d.waitFor({ state: 'detached' });
  const doc = await eventually(async () => {
    const x = await app.storedDocument();
    return x.settings.stripeConnected && x;
  });
  assert.equal(notes(doc)[0], `Connected Stripe ${DASH} imported 4 subscriptions and 4 payments`);
  const adopted = doc.incomes.find((i) => i.id === 'aa11bb22');
  assert.equal(adopted.source, 'stripe');

  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  const s = dialog(page, 'Settings');
  await s.getByRole('button', { name: 'Disconnect…' }).click();
  await s.getByRole('button', { name: 'Remove them' }).click();
  await s.waitFor({ state: 'detached' });
  const removed = await eventually(async () => {
    const x = await app.storedDocument();
    return x.settings.stripeConnected === false && x;
  });
  assert.deepEqual(removed.incomes, []);
  assert.deepEqual(removed.payments, []);
  assert.equal(notes(removed).at(-1), 'Disconnected Stripe');
});
