// The visual theme on the real pages: the main window follows settings.theme
// and, for "system", the system appearance; the shared AnimatedMoney glides
// to its figure with texts formatted by the C++ side.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, openPage, launchBrowser, waitFor } from './harness.mjs';
import { seededDocument } from './fixtures.mjs';

const themeOf = (page) => page.evaluate(() => document.documentElement.getAttribute('data-theme'));

function withTheme(theme) {
  const doc = seededDocument();
  doc.settings.theme = theme;
  return doc;
}

test('the main window follows the system appearance with the "system" setting', async (t) => {
  const app = await startApp(t, { seed: withTheme('system') });
  const { page } = await openPage(t, app, 'main', { colorScheme: 'light', viewport: { width: 980, height: 680 } });
  await waitFor(async () => (await themeOf(page)) === 'light', { message: 'light theme' });
  await page.emulateMedia({ colorScheme: 'dark' });
  await waitFor(async () => (await themeOf(page)) === 'dark', { message: 'dark theme' });
  const paper = await page.evaluate(() =>
    getComputedStyle(document.documentElement).getPropertyValue('--color-paper-50').trim(),
  );
  assert.equal(paper, '#191817');
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme), 'dark');
});

test('a fixed theme ignores the system appearance, the popover does not', async (t) => {
  const app = await startApp(t, { seed: withTheme('light') });
  const browser = await launchBrowser(t);
  const { page } = await openPage(t, app, 'main', { browser, colorScheme: 'dark', viewport: { width: 980, height: 680 } });
  await waitFor(async () => (await themeOf(page)) === 'light', { message: 'light theme' });
  await page.emulateMedia({ colorScheme: 'light' });
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.equal(await themeOf(page), 'light');

  const pop = await openPage(t, app, 'popover', { browser, colorScheme: 'dark' });
  await pop.page.locator('.pop-native[data-ready="true"]').waitFor();
  const text1 = await pop.page.locator('.pop-native').evaluate((el) => getComputedStyle(el).getPropertyValue('--pop-text-1').trim());
  assert.equal(text1, '#ffffffeb');
});

test('AnimatedMoney glides from 0 and ends exactly on the formatted figure', async (t) => {
  const app = await startApp(t, { seed: withTheme('light') });
  // Record every text the first MRR figure shows while it glides, from
  // before the page's own scripts run.
  const initScript = () => {
    window.__seen = [];
    const watch = () => {
      const el = document.querySelector('.money[data-value="1100"]');
      if (!el) return requestAnimationFrame(watch);
      const record = () => window.__seen.push(el.textContent);
      record();
      new MutationObserver(record).observe(el, { childList: true, characterData: true, subtree: true });
    };
    requestAnimationFrame(watch);
  };
  const { page } = await openPage(t, app, 'main', { viewport: { width: 980, height: 680 }, initScript });
  await waitFor(async () => (await page.locator('.money[data-value="1100"]').first().textContent()) === '$1,100', {
    message: 'the figure to settle on $1,100',
  });
  const seen = await page.evaluate(() => window.__seen.filter(Boolean));
  const amounts = seen.map((s) => Number(s.replace(/[$,]/g, '')));
  assert.ok(amounts.every((a) => a >= 0 && a <= 1100), JSON.stringify(seen));
  assert.ok(amounts.some((a) => a > 0 && a < 1100), `intermediate values: ${JSON.stringify(seen)}`);
  assert.equal(seen.at(-1), '$1,100');
  for (let i = 1; i < amounts.length; i++) assert.ok(amounts[i] >= amounts[i - 1], 'the glide only rises');
});
