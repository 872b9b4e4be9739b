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
  // The window is fitted to the panel: 336 points wide, as tall as the panel.
  const panelHeight = await page.locator('.pop-native').evaluate((el) => Math.ceil(el.getBoundingClientRect().height));
  await waitFor(async () => (await app.state()).windows.popover.height === Math.min(panelHeight, 620), {
    message: `the popover window to be ${panelHeight} tall`,
  });
  assert.equal((await app.state()).windows.popover.width, 336);
  assert.deepEqual(errors, []);
});

test('with many incomes the window stops at 620 points and the list scrolls', async (t) => {
  const doc = seededDocument();
  for (let i = 0; i < 40; i++) {
    doc.incomes.push({
      id: `b${String(i).padStart(7, '0')}`,
      name: `Client ${i}`,
      emoji: '',
      amount: 10 + i,
      cadence: 'monthly',
      active: true,
      since: '2024-01-01',
      createdAt: '2024-01-01T09:00:00.000Z',
    });
  }
  const app = await startApp(t, { seed: doc });
  const { page } = await openPage(t, app, 'popover', { viewport: { width: 336, height: 900 } });
  await page.locator('.pop-native[data-ready="true"]').waitFor();
  await waitFor(async () => (await app.state()).windows.popover.height === 620, { message: 'a 620-point window' });
  const list = page.locator('.incomes');
  const { scrollHeight, clientHeight } = await list.evaluate((el) => ({ scrollHeight: el.scrollHeight, clientHeight: el.clientHeight }));
  assert.ok(clientHeight >= 56 && scrollHeight > clientHeight, `list ${clientHeight} of ${scrollHeight}`);
  // Header, figures and actions stay in view.
  for (const selector of ['[data-row="mrr"]', '.menu-item >> text=Quit']) {
    const box = await page.locator(selector).first().boundingBox();
    assert.ok(box && box.y >= 0 && box.y + box.height <= 620, `${selector} visible`);
  }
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

test('the quick actions hand the work to the main window', async (t) => {
  const app = await startApp(t, { seed: seededDocument() });
  const { page } = await openPage(t, app, 'popover');
  await page.locator('.pop-native[data-ready="true"]').waitFor();
  const cases = [
    ['Add income…', 'brightfold://add-income'],
    ['Log payment…', 'brightfold://add-payment'],
    ['Share progress…', 'brightfold://share'],
  ];
  for (const [label, event] of cases) {
    await app.showPopover();
    await app.debug('POST', '/debug/clear', {});
    await page.locator('.menu-item', { hasText: label }).click();
    const state = await waitFor(async () => {
      const s = await app.state();
      return s.events.includes(event) ? s : null;
    }, { message: event });
    assert.equal(state.windows.main.visible, true, label);
    assert.equal(state.windows.popover.visible, false, label);
    assert.equal(state.activationPolicy, 'regular', label);
  }
});
