// The pages' `invoke` is typed by command name: a fixture page that calls a
// misspelled command, keeps a result as the wrong type or sends a wrongly
// typed argument fails svelte-check exactly on those lines.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..');
const fixture = join(ui, 'tools', 'fixtures', 'typed-invoke');

test('a wrong command name, result type or argument type fails the type check', () => {
  const run = spawnSync(
    process.execPath,
    [join(ui, 'node_modules/svelte-check/bin/svelte-check'), '--workspace', fixture,
     '--tsconfig', join(fixture, 'tsconfig.json'), '--output', 'machine'],
    { cwd: ui, encoding: 'utf8' },
  );
  assert.notEqual(run.status, 0, run.stdout + run.stderr);
  // 1700000000000 ERROR "FixturePage.svelte" 14:18 "Argument of type ... (ts)"
  const found = [];
  for (const line of run.stdout.split('\n')) {
    const m = /^\d+ ERROR "([^"]+)" (\d+):\d+ "(.*)"$/.exec(line);
    if (m) found.push({ file: m[1], line: Number(m[2]), message: m[3] });
  }
  const source = readFileSync(join(fixture, 'FixturePage.svelte'), 'utf8').split('\n');
  const expected = source.flatMap((text, i) => (/\/\/ expect TS\d+/.test(text) ? [i + 1] : []));
  assert.equal(expected.length, 4);
  assert.deepEqual(
    [...new Set(found.map((e) => `${e.file}:${e.line}`))].sort(),
    expected.map((n) => `FixturePage.svelte:${n}`).sort(),
    run.stdout,
  );
  // The misspelled name is refused as a command name.
  const misspelled = found.filter((e) => e.line === expected[0]).map((e) => e.message);
  assert.ok(misspelled.some((m) => /income_editer_init.*keyof Commands/.test(m)), misspelled.join('\n'));
});
