// What an asynchronous action led to, told to screen readers without moving
// the focus: progress and results politely, errors assertively.
//
// The page and every dialog that runs a command render liveRegions(); a modal
// dialog hides the page from assistive technology, so a sentence goes to the
// regions of the open dialog, or else to the page's. The regions are
// templates (data-sig), so re-rendering keeps what they hold.

import { afterPaint, h } from './dom.js';

const KINDS = {
  polite: { role: 'status', live: 'polite' },
  assertive: { role: 'alert', live: 'assertive' },
};

export function liveRegions() {
  return Object.entries(KINDS).map(([kind, { role, live }]) =>
    h('div', {
      class: 'visually-hidden',
      role,
      'aria-live': live,
      'aria-atomic': 'true',
      'data-live': kind,
      'data-key': `live-${kind}`,
      'data-sig': `live-${kind}`,
    }),
  );
}

function regionFor(kind) {
  const scope = document.querySelector('dialog[open]') ?? document.getElementById('app');
  return scope?.querySelector(`[data-live="${kind}"]`) ?? null;
}

let lastTurn = null;

// The regions hold only the latest sentence. It is written after the next
// paint into emptied regions, so that the same sentence twice in a row is
// heard twice.
function say(kind, text) {
  const region = regionFor(kind);
  if (!region) return;
  const turn = Symbol(kind);
  lastTurn = turn;
  for (const each of document.querySelectorAll('[data-live]')) each.textContent = '';
  afterPaint().then(() => {
    if (lastTurn === turn) region.textContent = text;
  });
}

/** Progress and results: heard when the reader is idle. */
export function announce(text) {
  say('polite', text);
}

/** Failures: heard at once. */
export function announceError(text) {
  say('assertive', text);
}
