// The wizard card: heading, step content or result, notices and actions.

import { STEPS, editionById } from '../lib/catalog.js';
import { h } from '../lib/dom.js';
import { icon, spinner } from '../lib/icons.js';
import { restoredText } from '../wizard/sentences.js';
import { clientStatus, currentStation, importBlocked } from '../wizard/state.js';
import { button, notice } from './controls.js';
import { resultView } from './result.js';
import { clientStep } from './step-client.js';
import { KEY_FORM_ID, keyStep } from './step-key.js';
import { modelStep } from './step-models.js';
import { stationStep } from './step-station.js';

const STEP_VIEWS = { 1: stationStep, 2: clientStep, 3: keyStep, 4: modelStep };

function heading(state) {
  const step = STEPS[state.step - 1];
  return h(
    'header',
    { class: 'card-head', 'data-key': 'head' },
    h('p', { class: 'eyebrow' }, `STEP 0${step.number} `, h('span', { class: 'eyebrow-total' }, '/ 04')),
    h('h2', { id: 'card-title', class: 'card-title', tabindex: '-1', 'data-card-title': true }, step.title),
    h('p', { class: 'card-text' }, step.text(currentStation(state).name)),
  );
}

// Shown when a status arrives or the client changes, with no action to announce it.
function interruptedNotice() {
  return notice('error', '上次导入被中断，请先通过下方入口恢复配置。', { role: 'alert' });
}

function notices(state) {
  return h(
    'div',
    { class: 'notices', 'data-key': 'notices' },
    clientStatus(state)?.pending && interruptedNotice(),
    state.notice && notice('error', state.notice, { closeAction: 'close-notice' }),
    state.restoredNotice && notice('success', restoredText(state.edition)),
  );
}

const backButton = (state) => button('上一步', { action: 'back', disabled: Boolean(state.busy) });
const nextButton = (state, disabled = false) =>
  button('下一步', { action: 'next', variant: 'primary', disabled: Boolean(state.busy) || disabled });

function stepActions(state) {
  const blocked = Boolean(clientStatus(state)?.compatibility?.blocked);
  switch (state.step) {
    case 1:
      return [h('span', { class: 'action-note' }, '每次连接只使用一个中转站'), nextButton(state)];
    case 2:
      return [backButton(state), nextButton(state, blocked)];
    case 3:
      return [
        backButton(state),
        h(
          'button',
          {
            type: 'submit',
            form: KEY_FORM_ID,
            class: 'btn btn-primary',
            disabled: Boolean(state.busy) || state.keyText.trim() === '',
          },
          state.busy === 'discover' ? [spinner(), '正在获取模型…'] : '获取可用模型',
        ),
      ];
    default:
      return [
        backButton(state),
        button(`导入 ${editionById(state.edition).name}`, {
          action: 'import',
          variant: 'primary',
          disabled: Boolean(state.busy) || !state.discovery || state.selection.ids.length === 0 || importBlocked(state),
          busyText: state.busy === 'import' ? '正在导入…' : null,
        }),
      ];
  }
}

function actions(state) {
  if (state.importResult) {
    return h(
      'footer',
      { class: 'card-actions', 'data-key': 'result-actions' },
      h('span', { class: 'action-note' }, icon('shield'), '原配置已备份'),
      button('配置另一个客户端', { action: 'configure-another', variant: 'primary' }),
    );
  }
  return h('footer', { class: 'card-actions', 'data-key': `actions-${state.step}` }, stepActions(state));
}

export function card(state) {
  const content = state.importResult
    ? [resultView(state)]
    : [heading(state), h('div', { class: `step-body step-${state.step}`, 'data-key': `step-${state.step}` }, STEP_VIEWS[state.step](state))];
  return h('section', { class: 'card', 'aria-labelledby': 'card-title', 'data-key': 'card' }, content, notices(state), actions(state));
}
