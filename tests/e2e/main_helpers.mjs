// Helpers shared by the main window's end-to-end tests: reading the saved
// document, waiting for the dashboard, and finding rows and dialogs the way a
// person would (by their visible names and labels).
import assert from 'node:assert/strict';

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
    if (Date.now() > end) assert.fail(`timed out waiting for ${message}: ${last instanceof Error ? last.message : JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, interval));
  }
}

/** The dashboard is shown with its figures. */
export async function dashboardReady(page) {
  await page.waitForSelector('[data-testid=dashboard]', { timeout: 15000 });
}

export function dialog(page, title) {
  return page.getByRole('dialog', { name: title });
}

export function incomeRow(page, name) {
  return page.locator('[data-testid=income-row]').filter({ has: page.getByRole('button', { name: `Details for ${name}`, exact: true }) });
}

export function goalRow(page, name) {
  return page.locator('[data-testid=goal-row]').filter({ has: page.getByRole('button', { name: `Edit ${name}`, exact: true }) });
}

export function paymentRow(page, note) {
  return page.locator('[data-testid=payment-row]').filter({ hasText: note });
}

/** The last history note of a document. */
export function lastNote(doc) {
  const h = doc.history ?? [];
  return h.length ? h[h.length - 1].note : null;
}
