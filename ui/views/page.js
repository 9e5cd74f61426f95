// The whole page outside the dialogs: header, intro, stepper, card, footer.

import { STEPS, editionById } from '../lib/catalog.js';
import { PAGE_VERSION } from '../lib/constants.js';
import { h } from '../lib/dom.js';
import { brandMark, icon } from '../lib/icons.js';
import { liveRegions } from '../lib/live-region.js';
import { clientStatus } from '../wizard/state.js';
import { card } from './card.js';

function header(state) {
  const dark = state.theme === 'dark';
  return h(
    'header',
    { class: 'topbar' },
    h(
      'div',
      { class: 'topbar-inner' },
      h(
        'div',
        { class: 'brand' },
        brandMark(),
        h('span', { class: 'brand-word' }, 'Tarvox'),
        h('span', { class: 'brand-divider', 'aria-hidden': 'true' }),
        h('span', { class: 'brand-sub' }, 'Connect'),
      ),
      h(
        'div',
        { class: 'topbar-actions' },
        h(
          'button',
          { type: 'button', class: 'btn btn-ghost restore-btn', 'data-action': 'open-restore', disabled: Boolean(state.busy) },
          icon('undo'),
          h('span', null, '恢复原配置'),
        ),
        h(
          'button',
          {
            type: 'button',
            class: 'icon-btn theme-btn',
            'aria-label': dark ? '切换浅色外观' : '切换深色外观',
            title: dark ? '浅色外观' : '深色外观',
            'data-action': 'toggle-theme',
          },
          icon(dark ? 'sun' : 'moon'),
        ),
      ),
    ),
  );
}

const PAGE_HEADING = '连接你的 AI 工具';

function intro() {
  return h(
    'section',
    { class: 'intro', 'data-key': 'intro' },
    h('div', null, h('h1', null, PAGE_HEADING), h('p', null, '从密钥到模型，按你的选择配置。')),
    h('span', { class: 'local-badge' }, h('span', { class: 'local-dot', 'aria-hidden': 'true' }), '本地配置'),
  );
}

function stepDisabled(state, number) {
  return Boolean(state.busy) || Boolean(state.importResult) || number > state.furthest || (number === 4 && !state.discovery);
}

function stepItem(state, step) {
  const done = step.number < state.step || Boolean(state.importResult);
  const current = step.number === state.step && !state.importResult;
  return h(
    'li',
    { class: ['step', done && 'is-done', current && 'is-current'], 'data-key': String(step.number) },
    h(
      'button',
      {
        type: 'button',
        class: 'step-btn',
        'aria-current': current ? 'step' : null,
        disabled: stepDisabled(state, step.number),
        'data-action': 'go-step',
        'data-arg': String(step.number),
      },
      h('span', { class: 'step-circle', 'aria-hidden': 'true' }, done ? icon('check') : String(step.number)),
      h('span', { class: 'step-name' }, step.name),
    ),
  );
}

function stepper(state) {
  return h('nav', { class: 'stepper', 'aria-label': '配置步骤', 'data-key': 'stepper' }, h('ol', null, STEPS.map((step) => stepItem(state, step))));
}

function belowCard(state) {
  return h(
    'div',
    { class: 'below-card', 'data-key': 'below' },
    h('span', { class: 'below-note' }, icon('shield'), '导入前自动备份原配置'),
    clientStatus(state)?.hasBackup &&
      h(
        'button',
        { type: 'button', class: 'text-btn', 'data-action': 'open-restore', disabled: Boolean(state.busy) },
        `恢复 ${editionById(state.edition).name} 配置`,
      ),
  );
}

function footer() {
  return h(
    'footer',
    { class: 'page-footer', 'data-key': 'footer' },
    h('span', null, 'Tarvox Connect'),
    h(
      'button',
      { type: 'button', class: 'text-btn footer-btn', 'data-action': 'open-about' },
      `v${PAGE_VERSION} `,
      h('span', { class: 'dim' }, '·'),
      ' 关于',
    ),
  );
}

export function page(state) {
  const compact = state.step === 2 || state.step === 4;
  const listShown = state.step === 4 && !state.importResult;
  return h(
    'div',
    null,
    header(state),
    h(
      'main',
      { class: ['content', compact && 'is-compact', listShown && 'fills-window'], 'data-key': 'main' },
      // The compact views drop the intro but keep its heading for screen readers.
      compact ? h('h1', { class: 'visually-hidden', 'data-key': 'page-heading' }, PAGE_HEADING) : intro(),
      stepper(state),
      card(state),
      belowCard(state),
    ),
    !compact && footer(),
    liveRegions(),
  );
}
