// The simulated month, short, in the test command: three days over a month
// end and New York's autumn clock change, with hourly syncs (some refused),
// page calls and saves. The long run (31 days, 20,000 page calls, 500 saves,
// with the memory limit) is scripts/soak.sh.
import { test } from 'node:test';
import { runSoak } from './soak.mjs';

test('three days of running: the duties fire as the calendar says, nothing is lost, no descriptor stays open', async (t) => {
  const figures = await runSoak(t, { days: 3, start: Date.UTC(2026, 9, 30, 12), pageCalls: 1500, saves: 40 });
  t.diagnostic(JSON.stringify(figures));
});
