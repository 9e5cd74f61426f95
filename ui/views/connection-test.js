// The connection test, on the model step (for the chosen default model) and
// on the result view: one button, what it sends, and the answer in place.

import { h } from '../lib/dom.js';
import { icon } from '../lib/icons.js';
import { button } from './controls.js';

const NOTE_ID = 'connection-test-note';

function answerText(test) {
  if (!test.ok) return test.message;
  const { result } = test;
  const answered = result.modelAnswered && result.modelAnswered !== result.modelAsked ? `，回答的模型是 ${result.modelAnswered}` : '';
  return `中转站已用 ${result.modelAsked} 回答${answered}（首段文字 ${result.firstTextMs} 毫秒）。`;
}

function answer(test) {
  return h(
    'p',
    { class: ['connection-answer', test.ok ? 'is-ok' : 'is-error'] },
    icon(test.ok ? 'check' : 'alert'),
    h('span', null, answerText(test)),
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
        busyText: state.busy === 'test' ? '正在测试…' : null,
        'aria-describedby': NOTE_ID,
      }),
      h('span', { id: NOTE_ID, class: 'connection-note' }, '将发送一次简短的请求，中转站可能会计入用量。'),
    ),
    h('div', { role: 'status', 'aria-live': 'polite' }, test && answer(test)),
  );
}
