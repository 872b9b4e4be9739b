// End-to-end harness: starts brightfold-dev on a temporary data folder, reads
// the page URLs it prints, launches Debian's Chromium headless through
// playwright-core, and reaches the bridge and the debug surface from Node.
//
//   const app = await startApp(t, { seed: documentObject });
//   const { page } = await openPage(t, app, 'popover', { colorScheme: 'dark' });
//   await app.invoke('popover_view');
//   await app.debug('GET', '/debug/...');
//
// Everything started here is stopped when the test `t` ends.
import { spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.BRIGHTFOLD_CHROMIUM || '/usr/bin/chromium';

// No network beyond the loopback server, no sandbox (CI runs as root), and a
// fresh profile (playwright-core gives every launch its own temporary
// --user-data-dir).
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const START_TIMEOUT_MS = 15_000;

function devBinary() {
  const bin = process.env.BRIGHTFOLD_DEV;
  if (!bin) throw new Error('BRIGHTFOLD_DEV is not set (the path of the brightfold-dev executable)');
  return bin;
}

/**
 * The page URLs, port and token from brightfold-dev's output: the JSON of its
 * BRIGHTFOLD_DEV_READY line, else the printed page URLs (each ending in
 * #token=...). Null until the output has them.
 */
export function parseUrls(text) {
  const ready = text.match(/^BRIGHTFOLD_DEV_READY (\{.*\})\s*$/m);
  if (ready) {
    try {
      const info = JSON.parse(ready[1]);
      const url = new URL(info.main);
      return { main: info.main, popover: info.popover, origin: url.origin, port: Number(info.port), token: info.token };
    } catch {
      // fall through to the URL lines
    }
  }
  const found = text.match(/https?:\/\/[^\s"'<>]+#token=[A-Za-z0-9._~-]+/g) ?? [];
  const popover = found.find((u) => /popover\.html/.test(u));
  const main = found.find((u) => !/popover\.html/.test(u));
  if (!popover || !main) return null;
  const url = new URL(main);
  const token = new URLSearchParams(url.hash.slice(1)).get('token');
  return { main, popover, origin: url.origin, port: Number(url.port), token };
}

/**
 * Starts brightfold-dev. Options: `seed` (a DataDocument object, written as
 * {"data": seed} to brightfold.json before start; or a raw string written as
 * is), `args` (extra command-line arguments), `env` (extra environment
 * variables), `dataDir` (reuse a folder).
 */
export async function startApp(t, options = {}) {
  const dataDir = options.dataDir ?? (await mkdtemp(join(tmpdir(), 'brightfold-e2e-')));
  const ownsDir = !options.dataDir;
  if (options.seed !== undefined) {
    const body = typeof options.seed === 'string' ? options.seed : JSON.stringify({ data: options.seed }, null, 2);
    await writeFile(join(dataDir, 'brightfold.json'), body);
  }
  const args = ['--data-dir', dataDir, '--port', '0', ...(options.args ?? [])];
  const env = options.env ? { ...process.env, ...options.env } : process.env;
  const child = spawn(devBinary(), args, { stdio: ['ignore', 'pipe', 'pipe'], env });
  let output = '';
  let exitInfo = null;
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => {
      exitInfo = { code, signal };
      resolve(exitInfo);
    });
  });
  child.stdout.setEncoding('utf8');
  child.stderr.setEncoding('utf8');

  const urls = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      reject(new Error(`brightfold-dev printed no page URLs within ${START_TIMEOUT_MS} ms:\n${output}`));
    }, START_TIMEOUT_MS);
    const onData = (chunk) => {
      output += chunk;
      const parsed = parseUrls(output);
      if (parsed) {
        clearTimeout(timer);
        resolve(parsed);
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('error', (err) => {
      clearTimeout(timer);
      reject(err);
    });
    exited.then(() => {
      clearTimeout(timer);
      reject(new Error(`brightfold-dev exited early (${JSON.stringify(exitInfo)}):\n${output}`));
    });
  }).catch(async (err) => {
    child.kill('SIGKILL');
    if (ownsDir) await rm(dataDir, { recursive: true, force: true });
    throw err;
  });

  const app = {
    ...urls,
    dataDir,
    process: child,
    exited,
    get output() {
      return output;
    },
    get exitInfo() {
      return exitInfo;
    },
    /** A raw request to the dev server; `headers` override the defaults. */
    async request(method, path, { body, headers = {}, token = urls.token } = {}) {
      const h = { ...(token !== null ? { 'X-Brightfold-Token': token } : {}), ...headers };
      if (body !== undefined && !('Content-Type' in h)) h['Content-Type'] = 'application/json';
      return fetch(urls.origin + path, {
        method,
        headers: h,
        body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
      });
    },
    /** Calls a command as a page would; resolves with the result, throws the error text. */
    async invoke(cmd, args = {}) {
      const res = await app.request('POST', '/bridge/invoke', { body: { cmd, args } });
      const text = await res.text();
      if (!res.ok) throw new Error(`${cmd}: ${res.status} ${text}`);
      return text.trim() === '' ? null : JSON.parse(text);
    },
    /** The debug surface: a JSON request to a /debug/... path. */
    async debug(method, path, body) {
      const res = await app.request(method, path, { body });
      const text = await res.text();
      if (!res.ok) throw new Error(`${method} ${path}: ${res.status} ${text}`);
      return text.trim() === '' ? null : JSON.parse(text);
    },
    /** Everything the recording platform recorded (GET /debug/state). */
    state() {
      return app.debug('GET', '/debug/state');
    },
    /** The tray item's current title. */
    async trayTitle() {
      return (await app.state()).trayTitle;
    },
    /** Whether the window ('main' or 'popover') is shown. */
    async windowVisible(which) {
      return (await app.state()).windows[which].visible;
    },
    /** A tray click: opens the popover when it is hidden. */
    showPopover() {
      return app.debug('POST', '/debug/tray-click', {});
    },
    /** Fixes the wall clock at `now` (ms), or frees it with null. */
    setClock(now) {
      return app.debug('POST', '/debug/clock', { now });
    },
    /** The stored document (the value under "data"), or null without a file. */
    async storedDocument() {
      try {
        return JSON.parse(await readFile(join(dataDir, 'brightfold.json'), 'utf8')).data;
      } catch {
        return null;
      }
    },
    async stop() {
      if (exitInfo === null) {
        child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
        await exited;
        clearTimeout(timer);
      }
      if (ownsDir) await rm(dataDir, { recursive: true, force: true });
    },
  };
  t?.after?.(() => app.stop());
  return app;
}

/** Launches headless Chromium; closed when `t` ends. */
export async function launchBrowser(t) {
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
  });
  t?.after?.(() => browser.close());
  return browser;
}

/**
 * Opens one of the app's pages ('main' or 'popover') in a fresh browser
 * context. Options: `colorScheme` ('light' | 'dark'), `viewport`,
 * `deviceScaleFactor`, `browser` (reuse one), `initScript` (a function run in
 * the page before its own scripts).
 * Resolves with { browser, context, page, errors } where `errors` collects
 * uncaught page errors.
 */
export async function openPage(t, app, which, options = {}) {
  const browser = options.browser ?? (await launchBrowser(t));
  const context = await browser.newContext({
    colorScheme: options.colorScheme ?? 'light',
    viewport: options.viewport ?? { width: 336, height: 620 },
    deviceScaleFactor: options.deviceScaleFactor ?? 1,
  });
  const page = await context.newPage();
  if (options.initScript) await page.addInitScript(options.initScript);
  const errors = [];
  page.on('pageerror', (err) => errors.push(err));
  await page.goto(which === 'popover' ? app.popover : app.main);
  return { browser, context, page, errors };
}

/** Polls `fn` until it returns a truthy value or the time runs out. */
export async function waitFor(fn, { timeout = 5000, interval = 50, message = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await fn();
      if (last) return last;
    } catch (err) {
      last = err;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${message} (last: ${String(last)})`);
    await new Promise((r) => setTimeout(r, interval));
  }
}
