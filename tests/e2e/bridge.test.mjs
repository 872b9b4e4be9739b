// The dev transport refuses what is not the app's own page: a request without
// the token or with a wrong one, a foreign Host (DNS rebinding) and a foreign
// Origin (another site in the same browser).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startApp } from './harness.mjs';

// node:http lets a test send any Host header, which fetch does not.
function rawRequest(app, { method = 'POST', path = '/bridge/invoke', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: '127.0.0.1', port: app.port, method, path, headers },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (c) => (text += c));
        res.on('end', () => resolve({ status: res.statusCode, text, headers: res.headers }));
      },
    );
    req.on('error', reject);
    req.setTimeout(5000, () => req.destroy(new Error('timed out')));
    if (body !== undefined) req.write(body);
    req.end();
  });
}

const invokeBody = JSON.stringify({ cmd: 'clock_now', args: {} });

test('the bridge answers the app with its token', async (t) => {
  const app = await startApp(t);
  const ok = await rawRequest(app, {
    headers: { 'Content-Type': 'application/json', 'X-Brightfold-Token': app.token },
    body: invokeBody,
  });
  assert.equal(ok.status, 200);
  assert.equal(typeof JSON.parse(ok.text), 'number');

  // Errors come back as 4xx with the plain error text.
  const unknown = await rawRequest(app, {
    headers: { 'Content-Type': 'application/json', 'X-Brightfold-Token': app.token },
    body: JSON.stringify({ cmd: 'no_such_command', args: {} }),
  });
  assert.ok(unknown.status >= 400 && unknown.status < 500, `status ${unknown.status}`);
  assert.match(unknown.text, /no_such_command/);
});

test('the bridge refuses a request without the token or with a wrong one', async (t) => {
  const app = await startApp(t);
  for (const headers of [
    { 'Content-Type': 'application/json' },
    { 'Content-Type': 'application/json', 'X-Brightfold-Token': '' },
    { 'Content-Type': 'application/json', 'X-Brightfold-Token': `${app.token}x` },
    { 'Content-Type': 'application/json', 'X-Brightfold-Token': app.token.slice(0, -1) },
  ]) {
    const res = await rawRequest(app, { headers, body: invokeBody });
    assert.ok(res.status >= 400 && res.status < 500, `status ${res.status} for ${JSON.stringify(headers)}`);
    assert.doesNotMatch(res.text, /^\d+(\.\d+)?$/, 'no command result leaks');
  }
  // The event stream needs the token too (as its cookie).
  const events = await rawRequest(app, { method: 'GET', path: '/bridge/events' });
  assert.ok(events.status >= 400 && events.status < 500, `events status ${events.status}`);
});

test('the bridge refuses a foreign Host', async (t) => {
  const app = await startApp(t);
  for (const host of ['evil.example', `evil.example:${app.port}`, `127.0.0.1:${app.port + 1}`, `127.0.0.1.evil.example:${app.port}`]) {
    const res = await rawRequest(app, {
      headers: { Host: host, 'Content-Type': 'application/json', 'X-Brightfold-Token': app.token },
      body: invokeBody,
    });
    assert.ok(res.status >= 400 && res.status < 500, `status ${res.status} for Host ${host}`);
  }
  for (const host of [`127.0.0.1:${app.port}`, `localhost:${app.port}`]) {
    const res = await rawRequest(app, {
      headers: { Host: host, 'Content-Type': 'application/json', 'X-Brightfold-Token': app.token },
      body: invokeBody,
    });
    assert.equal(res.status, 200, `Host ${host}`);
  }
});

test('the bridge refuses a foreign Origin', async (t) => {
  const app = await startApp(t);
  for (const origin of ['http://evil.example', `http://127.0.0.1:${app.port + 1}`, 'null']) {
    const res = await rawRequest(app, {
      headers: { Origin: origin, 'Content-Type': 'application/json', 'X-Brightfold-Token': app.token },
      body: invokeBody,
    });
    assert.ok(res.status >= 400 && res.status < 500, `status ${res.status} for Origin ${origin}`);
  }
  const own = await rawRequest(app, {
    headers: { Origin: app.origin, 'Content-Type': 'application/json', 'X-Brightfold-Token': app.token },
    body: invokeBody,
  });
  assert.equal(own.status, 200);
});

test('the pages have the app icon as their favicon', async (t) => {
  const app = await startApp(t);
  const res = await fetch(`${app.origin}/favicon.ico`);
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('content-type'), 'image/x-icon');
  const bytes = new Uint8Array(await res.arrayBuffer());
  // An icon file (reserved 0, type 1) holding one PNG image.
  assert.deepEqual([...bytes.subarray(0, 4)], [0, 0, 1, 0]);
  assert.deepEqual([...bytes.subarray(22, 26)], [0x89, 0x50, 0x4e, 0x47]);
});
