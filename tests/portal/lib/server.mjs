// A private lumivale-server on loopback: its own data directory, a port the
// system picks, the scripted language model.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export async function startServer(binary, fixture) {
  const dataDir = mkdtempSync(join(tmpdir(), 'lumivale-portal-'));
  const env = Object.fromEntries(Object.entries(process.env).filter(([key]) => !key.startsWith('LUMIVALE_')));
  const args = ['--port', '0', '--data-dir', dataDir];
  if (fixture)
    args.push('--scripted-fixture', fixture);
  const child = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the server did not start:\n${output}`)), 20000);
    const read = (chunk) => {
      output += chunk;
      const found = /Listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
      if (found) {
        clearTimeout(timer);
        resolve(found[1]);
      }
    };
    child.stdout.on('data', read);
    child.stderr.on('data', read);
    child.on('exit', (code) => reject(new Error(`the server exited (${code}):\n${output}`)));
  });
  return {
    url,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.on('exit', resolve));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
