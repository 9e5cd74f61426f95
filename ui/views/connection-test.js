// The connection test, on the model step (for the chosen default model) and
// on the result view: one button, what it sends, and the answer in place.
// The answer is heard through the page's live regions, not from here.

import { h } from '../lib/dom.js';
import { icon } from '../lib/icons.js';
import { connectionAnswerText, testingText } from '../wizard/sentences.js';
import { button } from './controls.js';

const NOTE_ID = 'connection-test-note';

function answer(test) {
  return h(
    'p',
    { class: ['connection-answer', test.ok ? 'is-ok' : 'is-error'] },
    icon(test.ok ? 'check' : 'alert'),
    h('span', null, connectionAnswerText(test)),
  );
}

/** `enabled`: whether there is something to test (a default model, say). */
export function connectionTest(state, enabled = true) {
  const test = state.connectionTest;
  return h(
    'div',
    { class: 'connection-test', 'data-key': 'connection-test' },
    h(
      'div',
      { class: 'connection-row' },
      button('测试连接', {
        action: 'test-connection',
        disabled: Boolean(state.busy) || !enabled,
        busyText: state.busy === 'test' ? testingText : null,
        'aria-describedby': NOTE_ID,
      }),
      h('span', { id: NOTE_ID, class: 'connection-note' }, '将发送一次简短的请求，中转站可能会计入用量。'),
    ),
    h('div', null, test && answer(test)),
  );
}
