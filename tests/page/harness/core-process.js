// The real core, `tarvox-connect --stdio`, in a private temporary home with an
// empty PATH directory: one JSON request per line in, one reply per line out.

import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';

// A line that is not JSON is shown in a failure, never with a key in it: a
// value named like a key or token, or shaped like one, is masked.
export function maskKeys(line) {
  return line
    .replace(/((?:key|token)[^"\s:=]*"?\s*[:=]\s*")[^"\\]*/gi, '$1***')
    .replace(/sk-[\w-]+/g, 'sk-***');
}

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
  const unreadable = [];
  let stopping = false;
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    let reply;
    try {
      reply = JSON.parse(line);
    } catch {
      if (!stopping) unreadable.push(maskKeys(line));
      return;
    }
    waiting.get(reply.id)?.(reply);
    waiting.delete(reply.id);
  });
  let ending = null;
  const exited = new Promise((resolve) =>
    child.on('exit', (code, signal) => {
      ending = signal ? `killed by ${signal}` : `exit status ${code}`;
      resolve(code);
    }),
  );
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
    /** Reply lines that were not JSON, keys masked (a line cut short by a killed core is not counted). */
    unreadableLines: () => unreadable,
    /** How the core ended ("exit status 0", "killed by SIGSEGV"), or null while it runs. */
    ending: () => ending,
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
