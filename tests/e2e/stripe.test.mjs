// The Stripe connection end to end: brightfold-dev with --stripe-api against
// the fake Stripe server (tests/stripe/fake_server) on 127.0.0.1, driven
// through the command bridge as the pages drive it. With --stripe-api the dev
// transport keeps the key in memory, never in the desktop keyring.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp } from './harness.mjs';
import { startFakeStripe } from './fake_stripe.mjs';

const KEY = 'rk_test_fakeKey0000000000001234';
const DASH = '\u2014';

async function failureText(promise) {
  try {
    await promise;
  } catch (err) {
    return err.message;
  }
  assert.fail('expected a failure');
}

const notes = (doc) => doc.history.map((h) => h.note);

test('connect, import, a later sync, and disconnect keeping the records', async (t) => {
  const stripe = await startFakeStripe(t);
  const app = await startApp(t, { args: ['--stripe-api', stripe.api] });

  assert.equal(await app.invoke('stripe_has_key'), false);
  assert.match(
    await failureText(app.invoke('stripe_request', { path: 'subscriptions', query: [['limit', '1']] })),
    /401\|Stripe is not connected$/,
  );

  const preview = await app.invoke('stripe_connect_begin', { key: `  ${KEY}\n` });
  assert.equal(preview.keyLabel, 'rk_test_\u20261234');
  assert.equal(preview.foundText, 'Found 5 subscriptions and 6 one-off payments. Review what to import:');
  assert.equal(preview.chargesLine, `6 charges totaling $240 ${DASH} kept separate from MRR`);
  assert.equal(preview.skippedSummary, '5 items skipped');
  assert.deepEqual(
    preview.subs.map((s) => s.line),
    [
      '$60 per month \u00b7 since Jan 2025',
      '$90 per year \u00b7 since Mar 2025',
      '$150 per quarter \u00b7 since Jan 2025 \u00b7 ended Mar 2026',
      '$50 per month \u00b7 since Jan 2025 \u00b7 ended Jun 2025',
      '$10 per month \u00b7 since Jan 2025',
    ],
  );
  assert.equal(await app.invoke('stripe_has_key'), true);

  const applied = await app.invoke('stripe_connect_apply', { choices: [], importPayments: true });
  assert.equal(applied.note, `Connected Stripe ${DASH} imported 5 subscriptions and 4 payments`);
  let doc = await app.storedDocument();
  assert.equal(doc.settings.stripeConnected, true);
  assert.equal(doc.settings.stripeAccountLabel, 'rk_test_\u20261234');
  assert.equal(doc.settings.stripeTestMode, true);
  assert.equal(doc.incomes.length, 5);
  assert.equal(doc.payments.length, 4);
  assert.deepEqual(notes(doc), [`Connected Stripe ${DASH} imported 5 subscriptions and 4 payments`]);
  assert.ok(!JSON.stringify(doc).includes(KEY), 'the key is not in the document');

  // Stripe changes: Acme moves to four seats and the direct charge is refunded.
  await stripe.admin('load', { set: 'changed' });
  assert.equal(await app.invoke('stripe_sync_now'), null);
  doc = await app.storedDocument();
  assert.deepEqual(notes(doc).slice(1), [
    'Stripe sync: Acme Studio rate changed to $80 per month',
    'Stripe sync: removed refunded/disputed payment ($50)',
  ]);
  const acme = doc.incomes.find((i) => i.stripeId === 'sub_acme');
  assert.equal(acme.amount, 80);
  assert.deepEqual(acme.rates.map((r) => [r.from, r.amount]), [['2025-01-15', 60], ['2026-02-15', 80]]);
  assert.equal(doc.payments.length, 3);
  const status = await app.invoke('stripe_status');
  assert.equal(status.running, false);
  assert.equal(status.lastSyncError, null);

  // Nothing new: a second sync adds no history.
  await app.invoke('stripe_sync_now');
  assert.equal((await app.storedDocument()).history.length, 3);

  await app.invoke('stripe_disconnect', { removeImported: false });
  doc = await app.storedDocument();
  assert.equal(notes(doc).at(-1), 'Disconnected Stripe');
  assert.equal(doc.settings.stripeConnected, false);
  assert.equal(doc.settings.stripeAccountLabel, undefined);
  assert.equal(doc.stripeExcluded, undefined);
  assert.equal(doc.incomes.length, 5);
  assert.equal(doc.payments.length, 3);
  for (const record of [...doc.incomes, ...doc.payments]) {
    assert.equal(record.source, undefined);
    assert.equal(record.stripeId, undefined);
  }
  assert.equal(doc.incomes.find((i) => i.name === 'Acme Studio').amount, 80);
  assert.equal(await app.invoke('stripe_has_key'), false);
});

test('disconnect removing the imported records keeps the manual ones', async (t) => {
  const stripe = await startFakeStripe(t);
  const manual = {
    id: 'aa11bb22', name: 'Newsletter sponsor', emoji: '', amount: 200, cadence: 'monthly', active: true,
    since: '2025-01-01', createdAt: '2025-01-01T00:00:00.000Z',
  };
  const app = await startApp(t, { args: ['--stripe-api', stripe.api], seed: { incomes: [manual] } });

  // A refused key leaves nothing stored and says why.
  await stripe.admin('key', { key: 'rk_test_somethingElse' });
  assert.match(await failureText(app.invoke('stripe_connect_begin', { key: KEY })), /Invalid API Key provided/);
  assert.equal(await app.invoke('stripe_has_key'), false);
  await stripe.admin('key', { key: KEY });

  const preview = await app.invoke('stripe_connect_begin', { key: KEY });
  assert.equal(preview.manualIncomes.length, 1);
  const choices = preview.subs.map((s) => ({ stripeId: s.stripeId, include: s.stripeId !== 'sub_old', linkTo: '' }));
  const applied = await app.invoke('stripe_connect_apply', { choices, importPayments: true });
  assert.equal(applied.note, `Connected Stripe ${DASH} imported 4 subscriptions and 4 payments`);
  let doc = await app.storedDocument();
  assert.deepEqual(doc.stripeExcluded, ['sub_old']);

  await app.invoke('stripe_disconnect', { removeImported: true });
  doc = await app.storedDocument();
  assert.deepEqual(doc.incomes.map((i) => i.name), ['Newsletter sponsor']);
  assert.deepEqual(doc.payments, []);
  assert.deepEqual(notes(doc), [`Connected Stripe ${DASH} imported 4 subscriptions and 4 payments`, 'Disconnected Stripe']);
});
