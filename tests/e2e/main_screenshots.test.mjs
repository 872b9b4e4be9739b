// Renders the dashboard with a realistic document in light and dark, and each
// dialog, and measures how long the page takes from navigation to the first
// complete dashboard. The figures are printed; the pictures are written to
// docs/screenshots/ only when BRIGHTFOLD_SCREENSHOTS=1 (so that a test run
// leaves the tree alone).
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync, mkdirSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { openApp, dashboardReady, dialog, incomeRow } from './main_helpers.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const shotsDir = path.resolve(here, '../../docs/screenshots');
const writeShots = process.env.BRIGHTFOLD_SCREENSHOTS === '1';
const realistic = JSON.parse(readFileSync(path.join(here, 'fixtures/realistic.json'), 'utf8'));
const CLOCK = Date.parse('2026-12-15T15:00:00Z');
const VIEWPORT = { width: 1120, height: 1760 };

const apps = [];
after(async () => {
  for (const a of apps) await a.close();
});

function withTheme(theme) {
  const doc = structuredClone(realistic);
  doc.data.settings.theme = theme;
  return doc;
}

async function shot(page, name, locator) {
  if (!writeShots) return;
  mkdirSync(shotsDir, { recursive: true });
  const file = path.join(shotsDir, `main-${name}.png`);
  if (locator) await locator.screenshot({ path: file, animations: 'disabled' });
  else await page.screenshot({ path: file, animations: 'disabled' });
}

async function settle(page) {
  // Let the figures finish their glide (850 ms) and the meters theirs (950 ms).
  await page.waitForTimeout(1300);
}

test('light dashboard and every dialog', async () => {
  const app = await openApp({ document: withTheme('light'), clock: CLOCK, viewport: VIEWPORT });
  apps.push(app);
  const page = await app.openMain();
  await dashboardReady(page);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  await settle(page);
  await shot(page, 'dashboard-light');

  // The earned-by-source list.
  await page.getByTestId('earned-card').getByRole('button', { name: 'Earned by source' }).click();
  await page.getByTestId('by-source').waitFor();
  await page.waitForTimeout(200);
  if (writeShots) {
    // The list drops down over the content below the cards.
    const b = await page.locator('.figures').boundingBox();
    await page.screenshot({
      path: path.join(shotsDir, 'main-earned-by-source.png'),
      clip: { x: b.x - 8, y: b.y - 8, width: b.width + 16, height: b.height + 320 },
    });
  }
  await page.keyboard.press('Escape');

  // Chart tooltip.
  const box = await page.getByTestId('chart-box').boundingBox();
  await page.mouse.move(box.x + box.width * 0.62, box.y + box.height / 2);
  await page.getByTestId('chart-tooltip').waitFor();
  await shot(page, 'chart-tooltip', page.locator('.chart-card'));
  await page.mouse.move(5, 5);

  const small = { width: 1120, height: 860 };
  await page.setViewportSize(small);

  // Income editor with the rate question.
  const row = incomeRow(page, 'Northwind Retainer');
  await row.getByRole('button', { name: 'Edit Northwind Retainer' }).click({ force: true });
  let d = dialog(page, 'Edit income');
  await d.getByLabel('Amount').fill('4800');
  await d.getByTestId('rate-question').waitFor();
  await page.waitForTimeout(300);
  await shot(page, 'income-editor');
  await page.keyboard.press('Escape');
  await d.waitFor({ state: 'detached' });

  // New income.
  await page.getByRole('button', { name: 'Add income', exact: true }).click();
  d = dialog(page, 'New income');
  await d.waitFor();
  await page.waitForTimeout(300);
  await shot(page, 'income-editor-new');
  await page.keyboard.press('Escape');
  await d.waitFor({ state: 'detached' });

  // Income detail with rate history and payments.
  await row.getByRole('button', { name: 'Details for Northwind Retainer' }).click();
  d = dialog(page, 'Income');
  await d.getByText('Rate history').waitFor();
  await page.waitForTimeout(300);
  await shot(page, 'income-detail');
  await page.keyboard.press('Escape');
  await d.waitFor({ state: 'detached' });

  // Goal editor.
  await page.getByRole('button', { name: 'Edit Quit the day job' }).click({ force: true });
  d = dialog(page, 'Edit goal');
  await d.waitFor();
  await page.waitForTimeout(300);
  await shot(page, 'goal-editor');
  await page.keyboard.press('Escape');
  await d.waitFor({ state: 'detached' });

  // Payment editor.
  await page.locator('[data-testid=payment-row]').first().getByRole('button', { name: 'Edit payment' }).click({ force: true });
  d = dialog(page, 'Edit payment');
  await d.waitFor();
  await page.waitForTimeout(300);
  await shot(page, 'payment-editor');
  await page.keyboard.press('Escape');
  await d.waitFor({ state: 'detached' });
});

test('dark dashboard', async () => {
  const app = await openApp({ document: withTheme('dark'), clock: CLOCK, viewport: VIEWPORT });
  apps.push(app);
  const page = await app.openMain();
  await dashboardReady(page);
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  await settle(page);
  await shot(page, 'dashboard-dark');
  await page.setViewportSize({ width: 1120, height: 860 });
  await page.getByRole('button', { name: 'Edit Quit the day job' }).click({ force: true });
  await dialog(page, 'Edit goal').waitFor();
  await page.waitForTimeout(300);
  await shot(page, 'goal-editor-dark');
});

test('first complete dashboard render time and bundle sizes (printed)', async () => {
  const app = await openApp({ document: withTheme('light'), clock: CLOCK, viewport: VIEWPORT });
  apps.push(app);
  const page = await app.openMain();
  const times = [];
  for (let i = 0; i < 5; i++) {
    if (i > 0) await page.reload();
    await dashboardReady(page);
    await page.waitForFunction(() => typeof window.__brightfoldFirstRender === 'number');
    times.push(await page.evaluate(() => window.__brightfoldFirstRender));
  }
  times.sort((a, b) => a - b);
  console.log(`first dashboard render (ms from navigation start): median ${times[2].toFixed(0)}, runs ${times.map((t) => t.toFixed(0)).join(', ')}`);
  // The built pages: ui/dist after `npm run build` in ui/.
  const dist = path.resolve(here, '../../ui/dist/assets');
  if (existsSync(dist)) {
    let js = 0;
    let css = 0;
    for (const f of readdirSync(dist)) {
      const size = statSync(path.join(dist, f)).size;
      if (f.endsWith('.js') && !f.startsWith('popover')) js += size;
      if (f.endsWith('.css') && !f.startsWith('popover')) css += size;
    }
    console.log(`main page bundle: JS ${(js / 1024).toFixed(1)} KiB, CSS ${(css / 1024).toFixed(1)} KiB (uncompressed)`);
  } else {
    console.log('main page bundle: ui/dist not built, sizes not measured');
  }
  assert.ok(times[2] > 0);
});
