// A stand-in update server on 127.0.0.1 for the end-to-end tests: a signed
// manifest and package made with the real `minisign` tool and a key made for
// the run. Requests can be held (to see "Checking…" and "Installing…") and
// released by the test.
import { createServer } from 'node:http';
import { execFileSync } from 'node:child_process';
import { mkdtemp, mkdir, readFile, rm, writeFile, chmod } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const TARGET = process.arch === 'arm64' ? 'linux-aarch64' : 'linux-x86_64';

export async function startUpdateServer() {
  const dir = await mkdtemp(join(tmpdir(), 'brightfold-updates-'));
  execFileSync('minisign', ['-G', '-W', '-p', join(dir, 'key.pub'), '-s', join(dir, 'key.sec')], { stdio: 'ignore' });
  const publicKey = (await readFile(join(dir, 'key.pub'))).toString('base64');

  const files = new Map();
  const held = new Map(); // path -> [release callbacks]
  const holding = new Set();

  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://127.0.0.1').pathname;
    const answer = () => {
      const body = files.get(path);
      if (body === undefined) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Length': body.length }).end(body);
    };
    if (holding.has(path)) {
      if (!held.has(path)) held.set(path, []);
      held.get(path).push(answer);
    } else {
      answer();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;

  async function makePackage(version) {
    const root = join(dir, `app-${version}`);
    await mkdir(join(root, 'bin'), { recursive: true });
    await writeFile(join(root, 'bin', 'brightfold'), `#!/bin/sh\necho ${version}\n`);
    await chmod(join(root, 'bin', 'brightfold'), 0o755);
    const archive = join(dir, `brightfold-${version}.tar.gz`);
    execFileSync('tar', ['-czf', archive, '-C', root, '.']);
    execFileSync('minisign', ['-S', '-s', join(dir, 'key.sec'), '-m', archive, '-t', `brightfold ${version} pkg.tar.gz`], {
      stdio: 'ignore',
    });
    return { archive: await readFile(archive), signature: await readFile(`${archive}.minisig`) };
  }

  return {
    endpoint: `${base}/latest.json`,
    publicKey,
    /** Publishes `version`; `tamper` flips a byte of the package after signing. */
    async publish(version, { tamper = false } = {}) {
      const { archive, signature } = await makePackage(version);
      if (tamper) archive[archive.length >> 1] ^= 0x20;
      files.set('/pkg.tar.gz', archive);
      const manifest = {
        version,
        notes: `Brightfold ${version}`,
        pub_date: '2026-12-15T12:00:00Z',
        platforms: { [TARGET]: { url: `${base}/pkg.tar.gz`, signature: signature.toString('base64') } },
      };
      files.set('/latest.json', Buffer.from(JSON.stringify(manifest)));
    },
    /** Serves `text` as the manifest. */
    setManifest(text) {
      files.set('/latest.json', Buffer.from(text));
    },
    hold(path) {
      holding.add(path);
    },
    /** Answers the held requests for `path` and stops holding it. */
    release(path) {
      holding.delete(path);
      for (const answer of held.get(path) ?? []) answer();
      held.delete(path);
    },
    async close() {
      server.closeAllConnections?.();
      await new Promise((resolve) => server.close(resolve));
      await rm(dir, { recursive: true, force: true });
    },
  };
}
