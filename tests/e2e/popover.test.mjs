// The popover page against brightfold-dev: it shows the C++ view model of a
// seeded document, follows saves through brightfold://data-changed, and hides
// on Escape.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, openPage, waitFor } from './harness.mjs';
import { seededDocument } from './fixtures.mjs';

const rowText = (page, row) => page.locator(`[data-row="${row}"]`).first().innerText();

test('the popover shows the figures of a seeded document', async (t) => {
  const app = await startApp(t, { seed: seededDocument() });
  const { page, errors } = await openPage(t, app, 'popover');
  await page.locator('.pop-native[data-ready="true"]').waitFor();

  const view = await app.invoke('popover_view');
  assert.equal(view.mrr.text, '$1,100');

  assert.equal(await page.title(), 'Brightfold Popover');
  assert.match(await rowText(page, 'mrr'), /^MRR:\s*\$1,100$/);
  assert.match(await rowText(page, 'arr'), /^ARR:\s*\$13,200$/);
  assert.match(await rowText(page, 'goal'), /^Goal:\s*\$4,000 MRR$/);
  assert.match(await rowText(page, 'progress'), /Progress:\s*28%$/);
  assert.match(await rowText(page, 'remaining'), /^Remaining:\s*\$2,900/);

  const meter = page.locator('[role="progressbar"]');
  assert.equal(await meter.getAttribute('aria-valuenow'), '28');
  assert.equal(await meter.locator('.cell').count(), 16);
  assert.equal(await meter.locator('.cell.lit').count(), 4); // round(0.275 * 16)

  // Paydays and incomes exactly as the view model gives them.
  const paydays = await page.locator('[data-row="payday"]').allInnerTexts();
  assert.equal(paydays.length, view.paydays.length);
  view.paydays.forEach((p, i) => {
    assert.ok(paydays[i].includes(p.label) && paydays[i].includes(p.name) && paydays[i].includes(p.amount));
  });
  const incomes = await page.locator('.income').allInnerTexts();
  assert.equal(incomes.length, 2);
  assert.match(incomes[0], /🚀\s*Acme retainer\s*\$1,000\/mo/);
  assert.match(incomes[1], /Y\s*Yearly license\s*\$100\/mo/);

  const actions = await page.locator('.menu-item').allInnerTexts();
  assert.deepEqual(
    actions.map((s) => s.trim()),
    ['Add income…', 'Log payment…', 'Share progress…', 'Open Brightfold', 'Quit'],
  );
  assert.deepEqual(errors, []);
});

test('an empty document shows zero figures and goes straight to the actions', async (t) => {
  const app = await startApp(t);
  const { page } = await openPage(t, app, 'popover');
  await page.locator('.pop-native[data-ready="true"]').waitFor();
  assert.match(await rowText(page, 'mrr'), /\$0$/);
  assert.match(await rowText(page, 'arr'), /\$0$/);
  assert.match(await rowText(page, 'month'), /No change$/);
  assert.equal(await page.locator('[data-row="goal"]').count(), 0);
  assert.equal(await page.locator('[data-row="payday"]').count(), 0);
  assert.equal(await page.locator('.income').count(), 0);
});

test('a saved change reaches the open popover and the tray title', async (t) => {
  const app = await startApp(t, { seed: seededDocument() });
  const { page } = await openPage(t, app, 'popover');
  await page.locator('.pop-native[data-ready="true"]').waitFor();
  assert.match(await rowText(page, 'mrr'), /\$1,100$/);

  // Pause the yearly license through the main window's command.
  await app.invoke('income_toggle_active', { id: 'a1000002' });

  await waitFor(async () => /\$1,000$/.test(await rowText(page, 'mrr')), { message: 'the new MRR in the popover' });
  assert.match(await rowText(page, 'arr'), /\$12,000$/);
  assert.equal(await page.locator('.income').count(), 1);

  const stored = await app.storedDocument();
  assert.equal(stored.incomes[1].active, false);
  assert.equal(await app.trayTitle(), '$1k');
});

test('Escape hides the popover', async (t) => {
  const app = await startApp(t, { seed: seededDocument() });
  await app.showPopover();
  const { page } = await openPage(t, app, 'popover');
  await page.locator('.pop-native[data-ready="true"]').waitFor();
  assert.equal(await app.windowVisible('popover'), true);
  await page.keyboard.press('Escape');
  await waitFor(async () => (await app.windowVisible('popover')) === false, { message: 'the popover to hide' });
});

test('the popover follows the system appearance', async (t) => {
  const app = await startApp(t, { seed: seededDocument() });
  const { page } = await openPage(t, app, 'popover', { colorScheme: 'dark' });
  await page.locator('.pop-native[data-ready="true"]').waitFor();
  const dark = await page.locator('.pop-native').evaluate((el) => getComputedStyle(el).getPropertyValue('--pop-text-1').trim());
  assert.equal(dark, '#ffffffeb');
  assert.equal(await page.evaluate(() => document.documentElement.hasAttribute('data-theme')), false);
  await page.emulateMedia({ colorScheme: 'light' });
  const light = await page.locator('.pop-native').evaluate((el) => getComputedStyle(el).getPropertyValue('--pop-text-1').trim());
  assert.equal(light, '#000000d9');
});
