// The fake Stripe server (tests/stripe/fake_server) as a child process for
// the end-to-end tests: its API base for --stripe-api and its admin calls.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { dirname, resolve, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

/** Starts the server on the "basic" fixtures; stopped when `t` ends. */
export async function startFakeStripe(t) {
  const dev = process.env.BRIGHTFOLD_DEV ?? resolve(here, '../../build/src/platform/dev/brightfold-dev');
  const bin = process.env.BRIGHTFOLD_FAKE_STRIPE ?? resolve(dirname(dev), '../../../tests/stripe/fake_stripe_server');
  const child = spawn(bin, ['--fixtures', join(here, '../stripe/fixtures'), '--set', 'basic'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const port = await new Promise((ok, fail) => {
    let out = '';
    const timer = setTimeout(() => fail(new Error(`fake Stripe server did not start: ${out}`)), 10000);
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /PORT (\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        ok(Number(m[1]));
      }
    });
    child.on('error', fail);
  });
  t.after(() => child.kill('SIGTERM'));
  const origin = `http://127.0.0.1:${port}`;
  return {
    api: `${origin}/v1/`,
    async admin(path, body) {
      const res = await fetch(`${origin}/__admin/${path}`, { method: 'POST', body: JSON.stringify(body ?? {}) });
      assert.equal(res.status, 200, `admin ${path}`);
    },
    async requests() {
      return (await fetch(`${origin}/__admin/requests`)).json();
    },
  };
}
