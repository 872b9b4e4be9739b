// The settings view as a person uses it: every preference saved and followed
// at once (tray title, theme, shortcut, launch at login), Cancel changing
// nothing, the two-press history reset, and the three exports written through
// the save dialog (answered by the debug surface) with their exact bytes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { openApp, dashboardReady, dialog, eventually } from './main_helpers.mjs';

const seed = {
  data: {
    incomes: [
      { id: 'aaaa0001', name: 'Acme, Inc', emoji: '', amount: 4200, cadence: 'monthly', active: true, since: '2024-01-01', createdAt: '2024-01-01T00:00:00.000Z' },
      { id: 'aaaa0002', name: 'Side "gig"', emoji: '🎨', amount: 1300, cadence: 'quarterly', active: false, since: '2024-02-01', until: '2030-01-01', createdAt: '2024-02-01T00:00:00.000Z' },
    ],
    payments: [
      { id: 'pppp0002', incomeId: 'gone0000', amount: 99.5, note: 'Line\nbreak', date: '2025-05-02', createdAt: '2025-05-02T00:00:00.000Z' },
      { id: 'pppp0001', incomeId: 'aaaa0001', amount: 500, note: 'Setup, fee', date: '2025-03-05', createdAt: '2025-03-05T00:00:00.000Z' },
    ],
    goals: [],
    primaryGoalId: null,
    history: [{ at: '2025-06-01T00:00:00.000Z', mrr: 4200, note: 'Added Acme, Inc ($4,200 per month)' }],
    settings: { firstLaunchDone: true, currency: 'USD', menubarDisplay: 'mrr', theme: 'light', notifyGoal: true, notifyMonthly: true, hotkeyEnabled: true, stripeAutoSync: true },
    customKey: { kept: [1, 2.5] },
  },
};

let app;
let page;

before(async () => {
  app = await openApp({ document: seed, clock: Date.parse('2026-12-15T15:00:00Z') });
  page = await app.openMain();
  await dashboardReady(page);
  // The popover's start pushes the shortcut setting, as on the desktop.
  await app.app.debug('POST', '/debug/page-loaded', { page: 'popover' });
});
after(async () => {
  await app?.close();
});

async function openSettings() {
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  const d = dialog(page, 'Settings');
  await d.getByTestId('settings-view').waitFor();
  return d;
}

const chips = (d) => d.getByTestId('display-chip').allTextContents();
const sw = (d, name) => d.getByRole('switch', { name, exact: true });
const state = () => app.app.state();

test('the working copies: chips follow the working currency; Cancel and Escape change nothing', async () => {
  const before = await app.readDocument();
  const stateBefore = await state();
  const d = await openSettings();
  assert.deepEqual(await chips(d), ['$4.2k', '$50.4k ARR', '$4.2k', '$']);
  await d.getByLabel('Currency').selectOption('EUR');
  await eventually(async () => (await chips(d)).join('|') === '€4.2k|€50.4k ARR|€4.2k|€', { message: 'euro chips' });
  await d.getByText('Yearly (ARR)').click();
  await d.getByRole('button', { name: 'Dark', exact: true }).click();
  await sw(d, 'Global shortcut').click();
  await sw(d, 'Launch at login').click();
  // The switch shows the working copy once its view model comes back.
  await eventually(async () => (await sw(d, 'Launch at login').getAttribute('aria-checked')) === 'true', {
    message: 'launch at login on in the form',
  });
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  await d.getByRole('button', { name: 'Cancel', exact: true }).click();
  await d.waitFor({ state: 'detached' });

  const again = await openSettings();
  assert.equal(await again.getByLabel('Currency').inputValue(), 'USD');
  await sw(again, 'Monthly recap').click();
  await page.keyboard.press('Escape');
  await again.waitFor({ state: 'detached' });

  assert.deepEqual(await app.readDocument(), before);
  const after = await state();
  assert.equal(after.launchAtLogin, stateBefore.launchAtLogin);
  assert.deepEqual(after.hotkey, stateBefore.hotkey);
  assert.equal(after.trayTitle, stateBefore.trayTitle);
});

test('each setting is saved and followed at once', async () => {
  assert.equal((await state()).hotkey.registered, true);
  const d = await openSettings();
  await d.getByLabel('Currency').selectOption('EUR');
  await d.getByText('Yearly (ARR)').click();
  await d.getByRole('button', { name: 'Dark', exact: true }).click();
  // The pressed state comes back with the working copies' view model.
  await eventually(
    async () => (await d.getByRole('button', { name: 'Dark', exact: true }).getAttribute('aria-pressed')) === 'true',
    { message: 'Dark pressed' },
  );
  for (const name of ['Global shortcut', 'Goal notifications', 'Monthly recap', 'Launch at login']) await sw(d, name).click();
  await d.getByRole('button', { name: 'Save settings', exact: true }).click();
  await d.waitFor({ state: 'detached' });

  const doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.settings.currency === 'EUR' && x;
  }, { message: 'saved settings' });
  assert.equal(doc.settings.menubarDisplay, 'arr');
  assert.equal(doc.settings.theme, 'dark');
  assert.equal(doc.settings.hotkeyEnabled, false);
  assert.equal(doc.settings.notifyGoal, false);
  assert.equal(doc.settings.notifyMonthly, false);
  assert.equal(doc.settings.stripeAutoSync, true);
  assert.equal('launchAtLogin' in doc.settings, false);
  assert.deepEqual(doc.customKey, { kept: [1, 2.5] });
  assert.equal(doc.history.length, 1, 'saved without a history note');

  const s = await state();
  assert.equal(s.trayTitle, '€50.4k ARR');
  assert.equal(s.hotkey.registered, false);
  assert.equal(s.launchAtLogin, true);
  await eventually(() => page.evaluate(() => document.documentElement.dataset.theme === 'dark'), { message: 'dark theme' });

  // Back again: the launch-at-login switch shows the desktop's answer.
  const back = await openSettings();
  await eventually(async () => (await sw(back, 'Launch at login').getAttribute('aria-checked')) === 'true');
  await back.getByText('Monthly (MRR)').click();
  await back.getByLabel('Currency').selectOption('USD');
  await back.getByRole('button', { name: 'System', exact: true }).click();
  await sw(back, 'Global shortcut').click();
  await sw(back, 'Launch at login').click();
  await back.getByRole('button', { name: 'Save settings', exact: true }).click();
  await back.waitFor({ state: 'detached' });
  await eventually(async () => (await state()).trayTitle === '$4.2k', { message: 'tray title back in USD' });
  const s2 = await state();
  assert.equal(s2.hotkey.registered, true);
  assert.equal(s2.launchAtLogin, false);
  assert.equal((await app.readDocument()).settings.theme, 'system');
});

test('the launch-at-login switch follows the platform, also when it answers on', async () => {
  await app.app.debug('POST', '/debug/configure', { launchAtLogin: true });
  const d = await openSettings();
  await eventually(async () => (await sw(d, 'Launch at login').getAttribute('aria-checked')) === 'true');
  await d.getByRole('button', { name: 'Cancel', exact: true }).click();
  assert.equal((await state()).launchAtLogin, true, 'Cancel leaves the registration alone');
  await app.app.debug('POST', '/debug/configure', { launchAtLogin: false });
  const again = await openSettings();
  await page.waitForTimeout(200);
  assert.equal(await sw(again, 'Launch at login').getAttribute('aria-checked'), 'false');
  await again.getByRole('button', { name: 'Cancel', exact: true }).click();
});

test('reset chart history: the first press arms for 2.5 s, the second empties the history', async () => {
  const d = await openSettings();
  const reset = d.getByRole('button', { name: 'Reset', exact: true });
  await reset.click();
  const confirm = d.getByRole('button', { name: 'Confirm reset', exact: true });
  await confirm.waitFor();
  await page.waitForTimeout(2700);
  await reset.waitFor();  // disarmed by itself
  assert.equal((await app.readDocument()).history.length, 1);
  await reset.click();
  await confirm.click();
  await eventually(async () => (await app.readDocument()).history.length === 0, { message: 'history emptied' });
  await eventually(() => reset.isDisabled(), { message: 'reset disabled on an empty history' });
  assert.equal(await d.isVisible(), true, 'the view stays open');
  await d.getByRole('button', { name: 'Cancel', exact: true }).click();
});

test('exports write the exact bytes; a cancelled dialog writes nothing; a failed write says so', async () => {
  const dir = app.app.dataDir;
  const d = await openSettings();
  const doc = await app.readDocument();
  const expected = {
    backup: JSON.stringify(doc, null, 2),
    payments: 'Date,Amount,Source,Note\n2025-03-05,500,"Acme, Inc","Setup, fee"\n2025-05-02,99.5,,"Line\nbreak"\n',
    incomes:
      'Name,Amount,Billing,MRR,Status,Since,Ended\n' +
      '"Acme, Inc",4200,per month,4200,Active,2024-01-01,\n' +
      '"Side ""gig""",1300,per quarter,0,Paused,2024-02-01,2030-01-01\n',
  };
  const names = { backup: 'brightfold-backup.json', payments: 'brightfold-payments.csv', incomes: 'brightfold-incomes.csv' };
  for (const kind of ['backup', 'payments', 'incomes']) {
    const target = join(dir, `export-${kind}`);
    await app.app.debug('POST', '/debug/file-dialog', { answers: [target] });
    const row = d.getByTestId(`export-${kind}`);
    await row.getByRole('button', { name: 'Export…' }).click();
    await row.getByRole('button', { name: 'Saved' }).waitFor();
    assert.equal(await readFile(target, 'utf8'), expected[kind], kind);
    const dialogs = (await state()).fileDialogs;
    const asked = dialogs[dialogs.length - 1];
    assert.equal(asked.kind, 'save');
    assert.equal(asked.defaultName, names[kind]);
    assert.deepEqual(asked.filters, [{ name: kind === 'backup' ? 'JSON' : 'CSV', extensions: [kind === 'backup' ? 'json' : 'csv'] }]);
  }
  // The movements export: one row per month from the first change on.
  {
    const target = join(dir, 'export-movements');
    await app.app.debug('POST', '/debug/file-dialog', { answers: [target] });
    const row = d.getByTestId('export-movements');
    await row.getByRole('button', { name: 'Export…' }).click();
    await row.getByRole('button', { name: 'Saved' }).waitFor();
    const lines = (await readFile(target, 'utf8')).split('\n');
    assert.equal(lines[0], 'Month,New,Expansion,Contraction,Churn,Reactivation,Net,Quick ratio');
    assert.equal(lines[1], '2024-01,4200.00,0.00,0.00,0.00,0.00,4200.00,');
    const dialogs = (await state()).fileDialogs;
    assert.equal(dialogs[dialogs.length - 1].defaultName, 'brightfold-movements.csv');
  }
  // "Saved" lasts 2 s.
  await d.getByTestId('export-incomes').getByRole('button', { name: 'Export…' }).waitFor({ timeout: 3500 });

  // Cancelled: nothing written, the button keeps its text.
  const before = (await readdir(dir)).sort();
  await app.app.debug('POST', '/debug/file-dialog', { answers: [null] });
  await d.getByTestId('export-payments').getByRole('button', { name: 'Export…' }).click();
  await eventually(async () => (await state()).pendingDialogAnswers.length === 0);
  await page.waitForTimeout(300);
  assert.deepEqual((await readdir(dir)).sort(), before);
  assert.equal(await d.getByTestId('export-payments').getByRole('button', { name: 'Export…' }).count(), 1);

  // A folder that does not exist: the row says the save failed.
  await app.app.debug('POST', '/debug/file-dialog', { answers: [join(dir, 'no-such-folder', 'out.csv')] });
  await d.getByTestId('export-payments').getByRole('button', { name: 'Export…' }).click();
  const alert = d.getByTestId('export-payments').getByRole('alert');
  await alert.waitFor();
  assert.match(await alert.textContent(), /^Couldn't save out\.csv: /);
  assert.equal(await d.getByTestId('export-payments').getByRole('button', { name: 'Export…' }).count(), 1);

  // Show in Files asks the desktop to reveal the data file.
  await d.getByRole('button', { name: 'Show in Files', exact: true }).click();
  await eventually(async () => (await state()).revealedFiles.includes(join(dir, 'brightfold.json')), { message: 'revealed' });
  await d.getByRole('button', { name: 'Cancel', exact: true }).click();
});
