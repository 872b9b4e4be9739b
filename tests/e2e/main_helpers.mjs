// Helpers shared by the main window's end-to-end tests: starting the app on a
// seed document, reading the saved document, and finding rows and dialogs the
// way a person would (by their visible names and labels).
import assert from 'node:assert/strict';
import { startApp, launchBrowser } from './harness.mjs';

/** Waits until `check` returns a truthy value (polling), and returns it. */
export async function eventually(check, { timeout = 5000, interval = 50, message = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (err) {
      last = err;
    }
    if (Date.now() > end)
      assert.fail(`timed out waiting for ${message}: ${last instanceof Error ? last.message : JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, interval));
  }
}

/**
 * Starts brightfold-dev and a browser. Options: `document` (the whole stored
 * file, {"data": ...}), `clock` (a fixed time in ms), `viewport`, and
 * `args` / `env` for brightfold-dev.
 */
export async function openApp(options = {}) {
  const app = await startApp(null, {
    seed: options.document === undefined ? undefined : JSON.stringify(options.document),
    args: options.args,
    env: options.env,
  });
  const browser = await launchBrowser(null);
  const viewport = options.viewport ?? { width: 1100, height: 900 };
  const pages = [];

  async function setClock(ms) {
    await app.debug('POST', '/debug/clock', { now: ms });
  }
  if (options.clock !== undefined) await setClock(options.clock);

  async function open(url, vp, colorScheme = 'light') {
    const context = await browser.newContext({ viewport: vp, colorScheme, deviceScaleFactor: 1 });
    const page = await context.newPage();
    page.on('pageerror', (err) => console.error('page error:', err.message));
    pages.push(context);
    await page.goto(url);
    return page;
  }

  return {
    app,
    invoke: (cmd, args) => app.invoke(cmd, args),
    setClock,
    openMain: (colorScheme) => open(app.main, viewport, colorScheme),
    openPopover: () => open(app.popover, { width: 336, height: 620 }),
    /** The saved document (the value under "data" of brightfold.json). */
    async readDocument() {
      const doc = await app.storedDocument();
      assert.ok(doc, 'brightfold.json exists');
      return doc;
    },
    async close() {
      for (const c of pages) await c.close().catch(() => {});
      await browser.close().catch(() => {});
      await app.stop();
    },
  };
}

/** The dashboard is shown with its figures. */
export async function dashboardReady(page) {
  await page.waitForSelector('[data-testid=dashboard]', { timeout: 15000 });
}

export function dialog(page, title) {
  return page.getByRole('dialog', { name: title, exact: true });
}

export function incomeRow(page, name) {
  return page
    .locator('[data-testid=income-row]')
    .filter({ has: page.getByRole('button', { name: `Details for ${name}`, exact: true }) });
}

export function goalRow(page, name) {
  return page
    .locator('[data-testid=goal-row]')
    .filter({ has: page.getByRole('button', { name: `Edit ${name}`, exact: true }) });
}

export function paymentRow(page, note) {
  return page.locator('[data-testid=payment-row]').filter({ hasText: note });
}

/** The last history note of a document. */
export function lastNote(doc) {
  const h = doc.history ?? [];
  return h.length ? h[h.length - 1].note : null;
}
