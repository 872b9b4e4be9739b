// The dashboard with a realistic document: the chart's timeframe tabs, its
// tooltip and accessible label, the summer toggle's labels at a fixed clock,
// the earned-by-source list, and the popover's "Add income…" opening the
// main window's editor.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { openApp, dashboardReady, dialog, eventually, lastNote } from './main_helpers.mjs';

const realistic = JSON.parse(readFileSync(new URL('./fixtures/realistic.json', import.meta.url), 'utf8'));
const JULY = Date.parse('2026-07-15T12:00:00Z');
const MAY = Date.parse('2026-05-15T12:00:00Z');

let app;
let page;

before(async () => {
  app = await openApp({ document: realistic, clock: JULY });
  page = await app.openMain();
  await dashboardReady(page);
});
after(async () => {
  await app?.close();
});

test('the chart switches timeframes and labels itself', async () => {
  const tabs = page.getByRole('tablist', { name: 'Chart timeframe' });
  // The tabs come with the chart's first reply.
  await tabs.getByRole('tab', { name: '3M' }).waitFor();
  const labels = await tabs.getByRole('tab').allInnerTexts();
  assert.deepEqual(labels, ['1W', '1M', '3M', '1Y', 'All']);
  assert.equal(await tabs.getByRole('tab', { name: '3M' }).getAttribute('aria-selected'), 'true');
  const mrrText = (await app.invoke('dashboard_view')).mrrCard.figure.text;
  const graphic = page.getByRole('img', { name: /^MRR past 3 months, currently / });
  await graphic.waitFor();
  for (const [tab, name] of [
    ['1W', 'past week'],
    ['1Y', 'past year'],
    ['All', 'all time'],
  ]) {
    await tabs.getByRole('tab', { name: tab }).click();
    await eventually(async () => (await tabs.getByRole('tab', { name: tab }).getAttribute('aria-selected')) === 'true', {
      message: `${tab} selected`,
    });
    await page.getByRole('img', { name: new RegExp(`^MRR ${name}, currently \\$`) }).waitFor();
    await eventually(async () => (await page.getByTestId('chart-badge').innerText()).endsWith(name), {
      message: `badge for ${name}`,
    });
  }
  // The accessible label names the current MRR in full.
  const label = await page.getByRole('img', { name: /^MRR all time/ }).getAttribute('aria-label');
  assert.equal(label, `MRR all time, currently ${mrrText}`);
  // The last date label of a long range reads Today.
  const texts = await page.locator('[data-testid=chart-box] svg text').allTextContents();
  assert.equal(texts.at(-1), 'Today');
});

test('the tooltip follows the pointer and stays inside the box', async () => {
  const box = page.getByTestId('chart-box');
  const b = await box.boundingBox();
  for (const [fx, expectLeft] of [
    [0.0, true],
    [0.5, false],
    [1.0, false],
  ]) {
    await page.mouse.move(b.x + Math.min(b.width - 1, Math.max(1, fx * b.width)), b.y + b.height / 2);
    const tip = page.getByTestId('chart-tooltip');
    await tip.waitFor();
    const t = await tip.boundingBox();
    assert.ok(t.x >= b.x - 0.5, 'not past the left edge');
    assert.ok(t.x + t.width <= b.x + b.width + 0.5, 'not past the right edge');
    assert.ok(t.y >= b.y - 0.5, 'not above the top');
    if (expectLeft) assert.ok(t.x - b.x < 2, 'pinned to the left edge at sample 0');
    const [amount, when] = (await tip.innerText()).split('\n');
    assert.match(amount, /^\$[\d,]+(\.\d{1,2})?$/);
    assert.match(when, /^[A-Z][a-z]{2} \d{1,2}/);
  }
  // At the far right the tooltip shows the current MRR.
  const last = (await page.getByTestId('chart-tooltip').innerText()).split('\n')[0];
  const label = await page.getByRole('img', { name: /^MRR / }).getAttribute('aria-label');
  assert.ok(label.endsWith(last), `${label} ends with ${last}`);
  await page.mouse.move(b.x + b.width / 2, b.y - 40);
  await page.getByTestId('chart-tooltip').waitFor({ state: 'detached' });
});

test('the summer toggle covers this summer from June on', async () => {
  const card = page.getByTestId('earned-card');
  const toggle = card.getByRole('button', { name: 'Summer only' });
  assert.equal((await card.getByTestId('earned-caption').textContent()).trim(), 'Earned to date');
  assert.equal(await toggle.getAttribute('title'), 'Show this summer only');
  assert.equal(await toggle.getAttribute('aria-pressed'), 'false');
  const allTime = await card.getByTestId('earned-breakdown').innerText();
  await toggle.click();
  await eventually(async () => (await card.getByTestId('earned-caption').textContent()).trim() === 'Earned this summer');
  assert.equal(await toggle.getAttribute('title'), 'Showing Jun 1 – Aug 31, 2026 — click for all time');
  assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
  assert.notEqual(await card.getByTestId('earned-breakdown').innerText(), allTime);
  await toggle.click();
  await eventually(async () => (await card.getByTestId('earned-caption').textContent()).trim() === 'Earned to date');
});

test('in May the summer toggle shows last summer', async () => {
  await app.setClock(MAY);
  await page.reload();
  await dashboardReady(page);
  const card = page.getByTestId('earned-card');
  await card.getByRole('button', { name: 'Summer only' }).click();
  await eventually(async () => (await card.getByTestId('earned-caption').textContent()).trim() === 'Earned last summer');
  assert.equal(
    await card.getByRole('button', { name: 'Summer only' }).getAttribute('title'),
    'Showing Jun 1 – Aug 31, 2025 — click for all time',
  );
  await app.setClock(JULY);
  await page.reload();
  await dashboardReady(page);
});

test('earned by source drops down and closes on Escape and outside presses', async () => {
  const card = page.getByTestId('earned-card');
  const button = card.getByRole('button', { name: 'Earned by source' });
  await button.click();
  assert.equal(await button.getAttribute('aria-expanded'), 'true');
  const list = page.getByTestId('by-source');
  await list.waitFor();
  const rows = await list.locator('.bs-row').allInnerTexts();
  assert.ok(rows.length >= 5);
  assert.ok(rows.some((r) => r.includes('Other payments')), 'payments of a deleted income count as other');
  await page.keyboard.press('Escape');
  await list.waitFor({ state: 'detached' });
  await button.click();
  await list.waitFor();
  await list.click();
  assert.equal(await list.count(), 1, 'a press inside keeps it open');
  await page.getByTestId('mrr-card').click();
  await list.waitFor({ state: 'detached' });
});

test("the popover's Add income… opens the main window's editor", async () => {
  const popover = await app.openPopover();
  await popover.getByRole('button', { name: 'Add income…' }).click();
  const d = dialog(page, 'New income');
  await d.waitFor({ timeout: 5000 });
  await d.getByLabel('Name').fill('From the tray');
  await d.getByLabel('Amount').fill('99');
  await d.getByRole('button', { name: 'Add income' }).click();
  const doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.incomes.some((i) => i.name === 'From the tray') && x;
  });
  assert.equal(lastNote(doc), 'Added From the tray ($99 per month)');
  await popover.close();
});
