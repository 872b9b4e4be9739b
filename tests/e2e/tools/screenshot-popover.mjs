// Writes docs/screenshots/popover-light.png and popover-dark.png: the popover
// of a seeded document in the light and dark system appearance.
//   BRIGHTFOLD_DEV=build/src/platform/dev/brightfold-dev node tests/e2e/tools/screenshot-popover.mjs
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';
import { mkdir } from 'node:fs/promises';
import { startApp, launchBrowser, openPage } from '../harness.mjs';
import { seededDocument } from '../fixtures.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const outDir = join(root, 'docs', 'screenshots');

const cleanups = [];
const t = { after: (fn) => cleanups.push(fn) };
try {
  const doc = seededDocument();
  doc.incomes.push({
    id: 'a1000003',
    name: 'Workshop series with a rather long name',
    emoji: '',
    amount: 450,
    cadence: 'quarterly',
    active: true,
    since: '2024-03-01',
    until: '2027-06-30',
    createdAt: '2024-03-01T09:00:00.000Z',
  });
  const app = await startApp(t, { seed: doc });
  const browser = await launchBrowser(t);
  await mkdir(outDir, { recursive: true });
  for (const scheme of ['light', 'dark']) {
    const { page, context } = await openPage(t, app, 'popover', {
      browser,
      colorScheme: scheme,
      deviceScaleFactor: 2,
      viewport: { width: 336, height: 620 },
    });
    await page.locator('.pop-native[data-ready="true"]').waitFor();
    // The desktop draws the window over the wallpaper; show a neutral one.
    await page.evaluate((dark) => {
      document.documentElement.style.background = dark ? '#3a3f47' : '#c9d3dc';
      document.body.style.padding = '0';
    }, scheme === 'dark');
    await page.locator('.pop-native').screenshot({ path: join(outDir, `popover-${scheme}.png`) });
    await context.close();
    console.log(`wrote docs/screenshots/popover-${scheme}.png`);
  }
} finally {
  for (const fn of cleanups.reverse()) await fn();
}
