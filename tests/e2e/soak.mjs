// A simulated stretch of weeks of running for brightfold-dev: the wall clock
// moves in hourly steps (midnights, a month end, a daylight-saving change in
// the zone given), each step runs the hourly duties (the monthly recap and a
// Stripe sync against the fake Stripe server, some of them refused), and page
// calls and editor saves are spread over the steps. At the end the document
// must hold exactly what the saves and syncs put there, every duty must have
// fired as often as the calendar says, and the process's open descriptors
// and resident memory after warm-up are measured.
//
// Used by soak.test.mjs (a short run in the test command) and as a script for
// the long run (scripts/soak.sh):
//   node tests/e2e/soak.mjs [--days 31] [--page-calls 20000] [--saves 500]
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { startApp } from './harness.mjs';
import { startFakeStripe } from './fake_stripe.mjs';

const KEY = 'rk_test_fakeKey0000000000001234';
const HOUR = 3_600_000;
// The read-only calls the pages make, in turn.
const PAGE_CALLS = [
  ['popover_view', {}],
  ['dashboard_view', {}],
  ['movements_view', { timeframe: '3m' }],
  ['clock_now', {}],
  ['stripe_status', {}],
  ['store_banner', {}],
  ['store_status', {}],
  ['document_get', {}],
];

/** "YYYY-MM" and "YYYY-MM-DD" of `ms` in `timeZone`. */
function localDay(ms, timeZone) {
  return new Intl.DateTimeFormat('en-CA', { timeZone, year: 'numeric', month: '2-digit', day: '2-digit' }).format(ms);
}

async function processFigures(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  const rssKiB = Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]);
  const fds = (await readdir(`/proc/${pid}/fd`)).length;
  return { rssKiB, fds };
}

/**
 * Runs the simulation; `t` receives the clean-ups (node:test's context, or
 * anything with after(fn)). Returns the figures; fails on a wrong document or
 * duty count, on any descriptor more at the end, and (with maxGrowthKiB) on
 * memory growth beyond it.
 */
export async function runSoak(t, options = {}) {
  const timeZone = options.timeZone ?? 'America/New_York';
  const days = options.days ?? 31;
  const pageCalls = options.pageCalls ?? 20_000;
  const saves = options.saves ?? 500;
  // 15 October 2026, noon UTC: the month ends and New York leaves summer
  // time (1 November, 02:00) within the first 31 days.
  const start = options.start ?? Date.UTC(2026, 9, 15, 12);
  const failEvery = options.failEvery ?? 7;
  const steps = days * 24;

  const stripe = await startFakeStripe(t);
  const app = await startApp(t, { args: ['--stripe-api', stripe.api], env: { TZ: timeZone } });
  const pid = app.process.pid;
  await app.setClock(start);
  await app.invoke('page_ready', { page: 'popover' });
  await app.invoke('page_ready', { page: 'main' });
  await app.invoke('stripe_connect_begin', { key: KEY });
  await app.invoke('stripe_connect_apply', { choices: [], importPayments: true });
  const connected = await app.invoke('document_get');
  const subscriptionRequests = async () =>
    (await stripe.requests()).filter((r) => r.path.startsWith('subscriptions')).length;
  const requestsBefore = await subscriptionRequests();
  await app.debug('POST', '/debug/clear', {});

  const expectedPayments = [];
  let recaps = [];
  let failedSyncs = 0;
  let calls = 0;
  let saved = 0;
  let warm = null;
  const rssByTenth = [];  // resident memory at each tenth of the run, KiB
  const warmAt = Math.max(1, Math.floor(steps / 10));
  for (let step = 1; step <= steps; step++) {
    const now = start + step * HOUR;
    await app.setClock(now);
    const failing = step % failEvery === 0;
    // A refused sync: Stripe answers 401 to the key for this hour.
    if (failing) await stripe.admin('key', { key: 'rk_test_someOtherKey000000000000' });
    await app.debug('POST', '/debug/run-timers', {});
    const status = await waitForSync(app);
    if (failing) {
      failedSyncs++;
      assert.ok(status.lastSyncError, `step ${step}: the refused sync is recorded`);
      await stripe.admin('key', { key: KEY });
    } else {
      assert.equal(status.lastSyncError, null, `step ${step}: a good sync clears the error`);
    }

    // This step's share of the page calls and saves.
    const callsDue = Math.round((pageCalls * step) / steps);
    for (; calls < callsDue; calls++) {
      const [cmd, args] = PAGE_CALLS[calls % PAGE_CALLS.length];
      await app.invoke(cmd, args);
    }
    const savesDue = Math.round((saves * step) / steps);
    for (; saved < savesDue; saved++) {
      const payment = { amount: `${(saved % 97) + 1}.25`, date: localDay(now, timeZone), note: `soak ${saved}` };
      await app.invoke('payment_save', { id: null, draft: { ...payment, incomeId: '' } });
      expectedPayments.push(payment);
    }

    // The recordings of the dev platform are the test's, not the app's:
    // read and clear them so they do not count as the app's memory.
    const state = await app.state();
    for (const n of state.notifications) if (/ recap$/.test(n.title)) recaps.push({ step, title: n.title });
    await app.debug('POST', '/debug/clear', {});
    if (step === warmAt) warm = await processFigures(pid);
    if (step % warmAt === 0) rssByTenth.push((await processFigures(pid)).rssKiB);
  }
  const end = await processFigures(pid);

  // The document: the connection's records as imported, plus exactly the
  // payments saved, and the duties' stamps.
  const doc = await app.invoke('document_get');
  const stored = await app.storedDocument();
  assert.deepEqual(stored, doc, 'the file holds the document in memory');
  const mine = doc.payments.filter((p) => p.note?.startsWith('soak '));
  const key = (p) => Number(p.note.slice(5));
  assert.deepEqual(
    mine.sort((a, b) => key(a) - key(b)).map((p) => [p.amount, p.date, p.note]),
    expectedPayments.map((p) => [Number(p.amount), p.date, p.note]),
  );
  assert.deepEqual(
    doc.payments.filter((p) => !p.note?.startsWith('soak ')),
    connected.payments,
    'the imported payments are as the connection left them',
  );
  assert.deepEqual(doc.incomes, connected.incomes, 'the imported incomes are as the connection left them');
  assert.equal(doc.settings.lastRecapMonth, localDay(start + steps * HOUR, timeZone).slice(0, 7));

  // The duties: one recap for each local month begun after the start, on
  // the first step of that month; one sync attempt a step.
  const monthStarts = [];
  for (let step = 1; step <= steps; step++) {
    const month = localDay(start + step * HOUR, timeZone).slice(0, 7);
    if (month !== localDay(start + (step - 1) * HOUR, timeZone).slice(0, 7)) monthStarts.push(step);
  }
  assert.deepEqual(
    recaps.map((r) => r.step),
    monthStarts,
    `recaps: ${JSON.stringify(recaps)}`,
  );
  assert.equal((await subscriptionRequests()) - requestsBefore, steps, 'one sync a step');

  const figures = {
    timeZone,
    steps,
    pageCalls: calls,
    saves: saved,
    syncs: steps,
    failedSyncs,
    recaps: recaps.length,
    rssWarmKiB: warm.rssKiB,
    rssEndKiB: end.rssKiB,
    rssGrowthKiB: end.rssKiB - warm.rssKiB,
    rssByTenthKiB: rssByTenth,
    fdsWarm: warm.fds,
    fdsEnd: end.fds,
  };
  assert.equal(end.fds - warm.fds, 0, `descriptors: ${JSON.stringify(figures)}`);
  if (options.maxGrowthKiB !== undefined)
    assert.ok(figures.rssGrowthKiB < options.maxGrowthKiB, `memory: ${JSON.stringify(figures)}`);
  return figures;
}

// A sync started by the duties runs on the relay's thread: wait for its end.
async function waitForSync(app) {
  for (let i = 0; i < 2000; i++) {
    const status = await app.invoke('stripe_status');
    if (!status.running) return status;
    await new Promise((r) => setTimeout(r, 5));
  }
  assert.fail('the sync did not end');
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  const arg = (name, fallback) => {
    const i = process.argv.indexOf(`--${name}`);
    return i > 0 ? Number(process.argv[i + 1]) : fallback;
  };
  const cleanups = [];
  const context = { after: (fn) => cleanups.push(fn) };
  const began = Date.now();
  try {
    const figures = await runSoak(context, {
      days: arg('days', 31),
      pageCalls: arg('page-calls', 20_000),
      saves: arg('saves', 500),
      maxGrowthKiB: 2048,
    });
    console.log(JSON.stringify({ ...figures, seconds: Math.round((Date.now() - began) / 1000) }, null, 2));
  } finally {
    for (const fn of cleanups.reverse()) await fn();
  }
}
