// The real core, `tarvox-connect --stdio`, in a private temporary home with an
// empty PATH directory: one JSON request per line in, one reply per line out.

import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';

function coreBinary() {
  const binary = process.env.TARVOX_BINARY;
  if (!binary) throw new Error('TARVOX_BINARY must name the tarvox-connect executable');
  return binary;
}

export function startCore(root) {
  const home = path.join(root, 'home');
  const emptyPath = path.join(root, 'empty-path');
  mkdirSync(home, { recursive: true });
  mkdirSync(emptyPath, { recursive: true });
  const child = spawn(coreBinary(), ['--stdio'], {
    env: { HOME: home, PATH: emptyPath, LANG: 'C.UTF-8' },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const waiting = new Map();
  let nextId = 1;
  let stderr = '';
  let unreadable = 0;
  let stopping = false;
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    let reply;
    try {
      reply = JSON.parse(line);
    } catch {
      if (!stopping) unreadable += 1;
      return;
    }
    waiting.get(reply.id)?.(reply);
    waiting.delete(reply.id);
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  exited.then(() => {
    for (const resolve of waiting.values()) resolve({ ok: false, error: 'core exited' });
    waiting.clear();
  });

  return {
    home,
    /** Resolves with the bridge's reply: { ok, result } or { ok, error }. */
    call(cmd, args) {
      const id = nextId++;
      return new Promise((resolve) => {
        waiting.set(id, resolve);
        child.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
      });
    },
    stderr: () => stderr,
    /** Reply lines that were not JSON (a line cut short by a killed core is not counted). */
    unreadableLines: () => unreadable,
    /** Ends the input and waits for the core to finish; returns its exit code. */
    async stop() {
      stopping = true;
      child.stdin.end();
      const timer = setTimeout(() => child.kill('SIGKILL'), 30_000);
      const code = await exited;
      clearTimeout(timer);
      return code;
    },
  };
}
