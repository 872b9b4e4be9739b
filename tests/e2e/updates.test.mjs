// In-app updates end to end: the header's update button and the settings
// view's "Updates" row follow the update state through checking, available,
// installing, current and error, against a local update server serving a
// signed manifest and package; a good install lands in the per-user
// installation and asks for the restart.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readlink, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openApp, dashboardReady, dialog, eventually } from './main_helpers.mjs';
import { startUpdateServer } from './update_server.mjs';

const seed = {
  data: {
    incomes: [],
    payments: [],
    goals: [],
    primaryGoalId: null,
    history: [],
    settings: { firstLaunchDone: true, currency: 'USD', menubarDisplay: 'mrr', theme: 'light' },
  },
};

let server;
let dataHome;
const opened = [];

before(async () => {
  server = await startUpdateServer();
  dataHome = await mkdtemp(join(tmpdir(), 'brightfold-e2e-xdg-'));
});
after(async () => {
  for (const app of opened) await app.close();
  await server?.close();
  if (dataHome) await rm(dataHome, { recursive: true, force: true });
});

async function start() {
  const app = await openApp({
    document: seed,
    args: ['--update-endpoint', server.endpoint, '--update-key', server.publicKey],
    env: { XDG_DATA_HOME: dataHome },
  });
  opened.push(app);
  return app;
}

function parts(page) {
  const header = page.getByTestId('update-button');
  const row = page.getByTestId('updates-row');
  return { header, row, status: row.getByTestId('updates-status'), button: row.getByRole('button') };
}

async function openSettings(page) {
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await dialog(page, 'Settings').getByTestId('settings-view').waitFor();
}

test('checking, available, installing: both places follow, and the install asks for the restart', async () => {
  await server.publish('1.2.0');
  server.hold('/latest.json');
  const app = await start();
  // Before the page mounts, nothing has run.
  const idle = await app.invoke('update_view');
  assert.equal(idle.status, 'idle');
  assert.equal(idle.row.button, 'Check for updates');
  assert.equal(idle.row.status, 'Version 1.0.7');

  const page = await app.openMain();
  await dashboardReady(page);
  await openSettings(page);
  const { header, status, button } = parts(page);
  // The mount started the check; the server holds the manifest.
  await eventually(async () => (await button.textContent()) === 'Checking…', { message: 'Checking…' });
  assert.ok(await button.isDisabled());
  assert.equal(await status.textContent(), 'Version 1.0.7');
  assert.equal(await header.count(), 0);

  server.hold('/pkg.tar.gz');
  server.release('/latest.json');
  await eventually(async () => (await button.textContent()) === 'Update to v1.2.0', { message: 'offered' });
  assert.ok(!(await button.isDisabled()));
  assert.equal(await header.textContent(), 'Update to v1.2.0');
  assert.ok(!(await header.isDisabled()));

  // The header starts the install; both go to installing.
  await dialog(page, 'Settings').getByRole('button', { name: 'Cancel', exact: true }).click();
  await header.click();
  await eventually(async () => (await header.textContent()) === 'Installing update…', { message: 'installing' });
  assert.ok(await header.isDisabled());
  await openSettings(page);
  assert.equal(await button.textContent(), 'Installing…');
  assert.ok(await button.isDisabled());

  server.release('/pkg.tar.gz');
  await eventually(async () => (await app.app.state()).restartRequests === 1, { timeout: 15000, message: 'restart' });
  const root = join(dataHome, 'io.brightfold.Brightfold', 'app');
  assert.equal(await readlink(join(root, 'current')), 'versions/1.2.0');
  const after = await app.invoke('update_view');
  assert.equal(after.status, 'installing');
});

test('current, error and a refused install', async () => {
  // Up to date.
  await server.publish('1.0.7');
  const app = await start();
  const page = await app.openMain();
  await dashboardReady(page);
  await openSettings(page);
  const { header, status, button } = parts(page);
  await eventually(async () => (await status.textContent()) === 'Version 1.0.7 · up to date', { message: 'current' });
  assert.equal(await button.textContent(), 'Check for updates');

  // A malformed manifest: the error line, and the check offered again.
  server.setManifest('{"version": ');
  await button.click();
  await eventually(async () => (await status.textContent()) === "Couldn't check for updates", { message: 'error' });
  assert.ok(await status.evaluate((el) => el.classList.contains('warn')));
  assert.equal(await button.textContent(), 'Check for updates');
  assert.equal(await header.count(), 0);

  // An offer whose package was changed after signing: refused, the header
  // button goes, the row offers a new check, and no restart is asked for.
  await server.publish('1.3.0', { tamper: true });
  await button.click();
  await eventually(async () => (await button.textContent()) === 'Update to v1.3.0', { message: 'offered' });
  await button.click();
  await eventually(async () => (await status.textContent()) === "Couldn't check for updates", { message: 'refused' });
  assert.equal(await button.textContent(), 'Check for updates');
  assert.equal(await header.count(), 0);
  assert.equal((await app.app.state()).restartRequests, 0);
  const detail = await status.getAttribute('title');
  assert.match(detail ?? '', /signature/);
});
