// The share dialog: its three ways in, the options, copying the card to the
// clipboard and saving it as a PNG, all drawn by the one C++ renderer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openApp, dashboardReady, dialog, eventually } from './main_helpers.mjs';

const TITLE = 'Share your progress';
// 15 Dec 2025, 12:00 UTC: the card's date and the file name are fixed.
const NOW = Date.UTC(2025, 11, 15, 12, 0, 0);

const seed = {
  data: {
    incomes: [
      { id: 'aaaa0001', name: 'Acme Co', emoji: '', amount: 4200, cadence: 'monthly', active: true, since: '2024-01-01', createdAt: '2024-01-01T00:00:00.000Z' },
    ],
    payments: [],
    goals: [{ id: 'gggg0001', name: 'Ten k', emoji: '🚀', metric: 'mrr', target: 10000, createdAt: '2024-01-01T00:00:00.000Z' }],
    primaryGoalId: 'gggg0001',
    history: [],
    settings: { firstLaunchDone: true, currency: 'USD', notifyGoal: false },
  },
};

let app;
let page;
let outDir;

before(async () => {
  app = await openApp({ document: seed, clock: NOW });
  page = await app.openMain();
  await dashboardReady(page);
  outDir = await mkdtemp(join(tmpdir(), 'brightfold-share-'));
});
after(async () => {
  await app?.close();
  if (outDir) await rm(outDir, { recursive: true, force: true });
});

/** Width and height from a PNG's header. */
function pngSize(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'PNG signature');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

async function previewSrc(d) {
  return d.getByRole('img', { name: 'Share card preview' }).getAttribute('src');
}

async function closeDialog(d) {
  await d.getByRole('button', { name: 'Close' }).click();
  await d.waitFor({ state: 'detached' });
}

test('opens from the header, the popover and the share event', async () => {
  await page.getByRole('button', { name: TITLE }).click();
  let d = dialog(page, TITLE);
  await d.getByRole('img', { name: 'Share card preview' }).waitFor();
  await closeDialog(d);

  const popover = await app.openPopover();
  await popover.locator('.menu-item', { hasText: 'Share progress…' }).click();
  d = dialog(page, TITLE);
  await d.waitFor();
  assert.equal((await app.app.state()).windows.main.visible, true);
  await closeDialog(d);
  await popover.context().close();

  await app.app.debug('POST', '/debug/emit', { event: 'brightfold://share' });
  d = dialog(page, TITLE);
  await d.getByRole('img', { name: 'Share card preview' }).waitFor();
  await closeDialog(d);
});

test('options start at their defaults and redraw the preview', async () => {
  await page.getByRole('button', { name: TITLE }).click();
  const d = dialog(page, TITLE);
  await d.getByRole('img', { name: 'Share card preview' }).waitFor();
  const radio = (name) => d.getByRole('radio', { name, exact: true });
  const sw = (name) => d.getByRole('switch', { name, exact: true });
  assert.equal(await radio('MRR').getAttribute('aria-checked'), 'true');
  assert.equal(await radio('Light').getAttribute('aria-checked'), 'true');
  assert.equal(await sw('Goal progress').getAttribute('aria-checked'), 'true');
  assert.equal(await sw('Revenue chart').getAttribute('aria-checked'), 'true');
  assert.equal(await sw('Hide amounts').getAttribute('aria-checked'), 'false');
  await d.getByText('Meter toward your primary goal').waitFor();
  await d.getByText('MRR over time, all time').waitFor();
  await d.getByText('Percentages only — no dollar figures').waitFor();

  const light = await previewSrc(d);
  assert.match(light, /^data:image\/png;base64,/);
  await radio('Dark').click();
  await eventually(async () => (await previewSrc(d)) !== light, { message: 'the dark preview' });
  assert.equal(await radio('Dark').getAttribute('aria-checked'), 'true');
  const dark = await previewSrc(d);
  const expected = await app.invoke('share_card_render', { options: { theme: 'dark' } });
  assert.equal(dark, expected.dataUrl, 'the preview is the renderer\'s PNG');

  await sw('Hide amounts').click();
  await eventually(async () => (await sw('Hide amounts').getAttribute('aria-checked')) === 'true');
  await eventually(async () => (await previewSrc(d)) !== dark, { message: 'the hidden-amounts preview' });
  await sw('Goal progress').click();
  await eventually(async () => (await sw('Goal progress').getAttribute('aria-checked')) === 'false');

  // Reopening starts from the defaults again.
  await closeDialog(d);
  await page.getByRole('button', { name: TITLE }).click();
  const again = dialog(page, TITLE);
  await again.getByRole('img', { name: 'Share card preview' }).waitFor();
  assert.equal(await again.getByRole('radio', { name: 'Light', exact: true }).getAttribute('aria-checked'), 'true');
  assert.equal(await again.getByRole('switch', { name: 'Hide amounts', exact: true }).getAttribute('aria-checked'), 'false');
  await closeDialog(again);
});

test('copy puts a 2400 x 1260 PNG on the clipboard; the status clears after 2 s', async () => {
  await page.getByRole('button', { name: TITLE }).click();
  const d = dialog(page, TITLE);
  await d.getByRole('img', { name: 'Share card preview' }).waitFor();
  await d.getByRole('button', { name: 'Copy image' }).click();
  const status = d.getByTestId('share-status');
  await eventually(async () => (await status.innerText()) === 'Copied', { message: 'Copied' });
  const clip = (await app.app.state()).clipboard;
  assert.equal(clip.writes, 1);
  const bytes = Buffer.from(clip.base64, 'base64');
  assert.deepEqual(pngSize(bytes), { width: 2400, height: 1260 });
  const expected = await app.invoke('share_card_render', {});
  assert.equal('data:image/png;base64,' + clip.base64, expected.dataUrl);
  await eventually(async () => (await status.innerText()) === '', { timeout: 4000, message: 'the status to clear' });
  await closeDialog(d);
});

test('save writes the card to the chosen file; a cancelled save writes nothing', async () => {
  await page.getByRole('button', { name: TITLE }).click();
  const d = dialog(page, TITLE);
  await d.getByRole('img', { name: 'Share card preview' }).waitFor();
  await d.getByRole('radio', { name: 'ARR', exact: true }).click();
  await app.app.debug('POST', '/debug/clear', {});

  const target = join(outDir, 'card.png');
  await app.app.debug('POST', '/debug/file-dialog', { answers: [target] });
  await d.getByRole('button', { name: 'Save PNG…' }).click();
  const status = d.getByTestId('share-status');
  await eventually(async () => (await status.innerText()) === 'Saved', { message: 'Saved' });
  const state = await app.app.state();
  assert.equal(state.fileDialogs.length, 1);
  assert.equal(state.fileDialogs[0].kind, 'save');
  assert.equal(state.fileDialogs[0].defaultName, 'brightfold-2025-12-15.png');
  assert.deepEqual(state.fileDialogs[0].filters, [{ name: 'PNG image', extensions: ['png'] }]);
  const saved = await readFile(target);
  assert.deepEqual(pngSize(saved), { width: 2400, height: 1260 });
  const expected = await app.invoke('share_card_render', { options: { metric: 'arr' } });
  assert.equal('data:image/png;base64,' + saved.toString('base64'), expected.dataUrl);

  // Cancelled: no file, and the status is left as it was.
  await eventually(async () => (await status.innerText()) === '', { timeout: 4000, message: 'the status to clear' });
  await app.app.debug('POST', '/debug/file-dialog', { answers: [null] });
  await d.getByRole('button', { name: 'Save PNG…' }).click();
  await eventually(async () => (await app.app.state()).fileDialogs.length === 2, { message: 'the second dialog' });
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await status.innerText(), '');
  assert.deepEqual(await readdir(outDir), ['card.png']);
  await closeDialog(d);
});

test('a save that cannot write reports Failed', async () => {
  await page.getByRole('button', { name: TITLE }).click();
  const d = dialog(page, TITLE);
  await d.getByRole('img', { name: 'Share card preview' }).waitFor();
  await app.app.debug('POST', '/debug/file-dialog', { answers: [join(outDir, 'missing-folder', 'card.png')] });
  await d.getByRole('button', { name: 'Save PNG…' }).click();
  await eventually(async () => (await d.getByTestId('share-status').innerText()) === 'Failed', { message: 'Failed' });
  await closeDialog(d);
});

test('without goals and incomes the goal and chart switches are off and disabled', async () => {
  const empty = await openApp({ document: { data: { settings: { firstLaunchDone: true } } }, clock: NOW });
  try {
    const p = await empty.openMain();
    await dashboardReady(p);
    await p.getByRole('button', { name: TITLE }).click();
    const d = dialog(p, TITLE);
    await d.getByRole('img', { name: 'Share card preview' }).waitFor();
    for (const name of ['Goal progress', 'Revenue chart']) {
      const sw = d.getByRole('switch', { name, exact: true });
      assert.equal(await sw.getAttribute('aria-checked'), 'false', name);
      assert.equal(await sw.isDisabled(), true, name);
    }
    await d.getByText('Set a goal to include it').waitFor();
    await d.getByText('Add an income to include it').waitFor();
  } finally {
    await empty.close();
  }
});

// The card of a realistic document in both palettes and with hidden amounts,
// and the dialog itself; written to docs/screenshots/ only when
// BRIGHTFOLD_SCREENSHOTS=1.
test('share card pictures', async () => {
  const here = dirname(fileURLToPath(import.meta.url));
  const realistic = JSON.parse(await readFile(join(here, 'fixtures/realistic.json'), 'utf8'));
  const shots = await openApp({ document: realistic, clock: Date.parse('2026-12-15T15:00:00Z') });
  try {
    const write = process.env.BRIGHTFOLD_SCREENSHOTS === '1';
    const shotsDir = join(here, '../../docs/screenshots');
    const cards = [
      ['share-card-light', {}],
      ['share-card-dark', { theme: 'dark' }],
      ['share-card-hidden-amounts', { hideAmounts: true }],
    ];
    for (const [name, options] of cards) {
      const picture = await shots.invoke('share_card_render', { options });
      const bytes = Buffer.from(picture.dataUrl.replace(/^data:image\/png;base64,/, ''), 'base64');
      assert.deepEqual(pngSize(bytes), { width: 2400, height: 1260 });
      if (write) await writeFile(join(shotsDir, `${name}.png`), bytes);
    }
    const p = await shots.openMain();
    await dashboardReady(p);
    await p.getByRole('button', { name: TITLE }).click();
    const d = dialog(p, TITLE);
    await d.getByRole('img', { name: 'Share card preview' }).waitFor();
    await new Promise((r) => setTimeout(r, 400));
    if (write) await d.screenshot({ path: join(shotsDir, 'main-share-dialog.png'), animations: 'disabled' });
  } finally {
    await shots.close();
  }
});
