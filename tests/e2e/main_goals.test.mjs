// Goals: add (the first becomes primary), edit, make primary with the star
// and delete, checking the saved document after each step.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, dashboardReady, dialog, goalRow, eventually } from './main_helpers.mjs';

let app;
let page;

const seed = {
  data: {
    incomes: [
      { id: 'aaaa0001', name: 'Acme Co', emoji: '', amount: 4200, cadence: 'monthly', active: true, since: '2024-01-01', createdAt: '2024-01-01T00:00:00.000Z' },
    ],
    payments: [],
    goals: [],
    primaryGoalId: null,
    history: [],
    settings: { firstLaunchDone: true, currency: 'USD', notifyGoal: false },
  },
};

before(async () => {
  app = await openApp({ document: seed });
  page = await app.openMain();
  await dashboardReady(page);
});
after(async () => {
  await app?.close();
});

async function addGoal(name, target, metric = 'mrr', deadline = '') {
  await page.getByRole('button', { name: 'Add goal', exact: true }).click();
  const d = dialog(page, 'New goal');
  await d.getByLabel('Name').fill(name);
  await d.getByLabel('Target', { exact: true }).fill(String(target));
  await d.getByRole('button', { name: metric.toUpperCase(), exact: true }).click();
  if (deadline) await d.getByLabel('Target date (optional)').fill(deadline);
  await d.getByRole('button', { name: 'Add goal' }).click();
  await d.waitFor({ state: 'detached' });
}

test('empty goals card and the editor preview', async () => {
  await page.getByTestId('goals-card').getByText('No goals yet').waitFor();
  await page.getByText('Set a target for your MRR or ARR.').waitFor();
  assert.equal(await page.getByTestId('primary-goal').count(), 0);
  await page.getByRole('button', { name: 'Add goal', exact: true }).click();
  const d = dialog(page, 'New goal');
  const submit = d.getByRole('button', { name: 'Add goal' });
  await d.getByText('Enter a name and a target to see where you stand').waitFor();
  assert.equal(await submit.isDisabled(), true);
  await d.getByLabel('Name').fill('Big one');
  await d.getByLabel('Target', { exact: true }).fill('100000');
  await d.getByRole('button', { name: 'ARR', exact: true }).click();
  assert.equal(await d.getByRole('button', { name: 'ARR', exact: true }).getAttribute('aria-pressed'), 'true');
  await d.getByText('Currently at 50% ($50,400 ARR)').waitFor();
  await d.getByLabel('Target', { exact: true }).fill('1000');
  await d.getByText('Currently at 100% ($50,400 ARR)').waitFor();
  await d.getByRole('button', { name: 'Close' }).click();
  await d.waitFor({ state: 'detached' });
  assert.equal((await app.readDocument()).goals.length, 0);
});

test('the first goal becomes primary, a second does not', async () => {
  await addGoal('Ten k', 10000, 'mrr', '2099-12-31');
  let doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.goals.length === 1 && x;
  });
  const first = doc.goals[0];
  assert.equal(first.name, 'Ten k');
  assert.equal(first.target, 10000);
  assert.equal(first.metric, 'mrr');
  assert.equal(first.deadline, '2099-12-31');
  assert.equal(doc.primaryGoalId, first.id);
  const card = page.getByTestId('primary-goal');
  await card.getByText('42%').waitFor();
  await card.getByText('$5,800 to go · target $10,000 MRR').waitFor();

  await addGoal('Half million', 500000, 'arr');
  doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.goals.length === 2 && x;
  });
  assert.equal(doc.primaryGoalId, first.id);
  const star = goalRow(page, 'Ten k').getByRole('button', { name: 'Make Ten k the primary goal' });
  assert.equal(await star.getAttribute('aria-pressed'), 'true');
  assert.equal(await star.getAttribute('title'), 'Primary goal (shown in the tray)');
});

test('the star makes a goal primary', async () => {
  const star = goalRow(page, 'Half million').getByRole('button', { name: 'Make Half million the primary goal' });
  assert.equal(await star.getAttribute('title'), 'Make primary');
  await star.click();
  const doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.primaryGoalId === x.goals[1].id && x;
  });
  assert.equal(doc.goals[1].name, 'Half million');
  await page.getByTestId('primary-goal').getByText('Half million').waitFor();
});

test('editing a goal writes its fields and clears the target date', async () => {
  await goalRow(page, 'Ten k').hover();
  await goalRow(page, 'Ten k').getByRole('button', { name: 'Edit Ten k' }).click();
  const d = dialog(page, 'Edit goal');
  assert.equal(await d.getByLabel('Name').inputValue(), 'Ten k');
  assert.equal(await d.getByLabel('Target date (optional)').inputValue(), '2099-12-31');
  await d.getByLabel('Name').fill('Twelve k');
  await d.getByLabel('Target', { exact: true }).fill('12000');
  await d.getByRole('button', { name: 'Pick 🎯' }).click();
  await d.getByLabel('Target date (optional)').fill('');
  await d.getByRole('button', { name: 'Save changes' }).click();
  await d.waitFor({ state: 'detached' });
  const doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.goals[0].name === 'Twelve k' && x;
  });
  assert.equal(doc.goals[0].target, 12000);
  assert.equal(doc.goals[0].emoji, '🎯');
  assert.equal(doc.goals[0].deadline, undefined);
});

test('deleting the primary goal hands primacy to the first remaining one', async () => {
  const row = goalRow(page, 'Half million');
  await row.hover();
  const del = row.getByRole('button', { name: 'Delete Half million' });
  await del.click();
  assert.equal(await del.getAttribute('title'), 'Click again to delete');
  await del.click();
  let doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.goals.length === 1 && x;
  });
  assert.equal(doc.primaryGoalId, doc.goals[0].id);

  const last = goalRow(page, 'Twelve k');
  await last.hover();
  await last.getByRole('button', { name: 'Delete Twelve k' }).click();
  await last.getByRole('button', { name: 'Delete Twelve k' }).click();
  doc = await eventually(async () => {
    const x = await app.readDocument();
    return x.goals.length === 0 && x;
  });
  assert.equal(doc.primaryGoalId, null);
  await page.getByTestId('primary-goal').waitFor({ state: 'detached' });
});
