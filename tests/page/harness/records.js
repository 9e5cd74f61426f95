// The core's own records written by hand, in the documented on-disk format:
// backup and pending records in ~/.tarvox-connect of the temporary home.

import { createHash } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const sha256 = (text) => createHash('sha256').update(text, 'utf8').digest('hex');

export const CLAUDE_SETTINGS = '.claude/settings.json';
export const CODEX_CONFIG = '.codex/config.toml';

const KIND_OF = { [CLAUDE_SETTINGS]: 'ClaudeSettings', [CODEX_CONFIG]: 'CodexConfig' };
const DEFAULT_FILE = { claude: CLAUDE_SETTINGS, codex: CODEX_CONFIG };

export function writeText(home, relative, text) {
  mkdirSync(path.dirname(path.join(home, relative)), { recursive: true });
  writeFileSync(path.join(home, relative), text);
}

/**
 * Records that an import wrote `after` into one file that held `before`
 * (null: did not exist), and leaves the file as the import left it.
 */
export function writeRecord(home, client, { pending = false, file = DEFAULT_FILE[client], before = null, after = '{}\n' } = {}) {
  const record = {
    version: 1,
    client,
    createdAt: 1_750_000_000,
    entries: [{ kind: KIND_OF[file], path: path.join(home, file), before, after_hash: sha256(after) }],
  };
  writeText(home, `.tarvox-connect/${client}.${pending ? 'pending' : 'backup'}.json`, JSON.stringify(record));
  writeText(home, file, after);
}
