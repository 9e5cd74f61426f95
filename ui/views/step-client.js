// Step 2: product, edition, and what detection found.

import { PRODUCTS, editionById, editionsOf, productOf } from '../lib/catalog.js';
import { h } from '../lib/dom.js';
import { icon } from '../lib/icons.js';
import { clientStatus } from '../wizard/state.js';
import { collapsible } from './controls.js';

export const productIcon = (productId) => icon(productId === 'codex' ? 'terminal' : 'spark');

function productCard(product, state) {
  const chosen = productOf(state.edition) === product.id;
  return h(
    'label',
    { class: ['product-card', chosen && 'is-selected'], 'data-key': product.id },
    h('input', {
      type: 'radio',
      name: 'product',
      class: 'visually-hidden',
      value: product.id,
      checked: chosen,
      disabled: Boolean(state.busy),
      'data-change': 'choose-product',
    }),
    h('span', { class: 'product-icon' }, productIcon(product.id)),
    h(
      'span',
      { class: 'product-text' },
      h('span', { class: 'product-name' }, product.name, h('span', { class: 'product-maker' }, product.maker)),
      h('span', { class: 'product-hint' }, product.hint),
    ),
  );
}

function editionRow(edition, state) {
  const chosen = edition.id === state.edition;
  return h(
    'label',
    { class: ['edition-row', chosen && 'is-selected'], 'data-key': edition.id },
    h('input', {
      type: 'radio',
      name: 'edition',
      class: 'visually-hidden',
      value: edition.id,
      checked: chosen,
      disabled: Boolean(state.busy),
      'data-change': 'choose-edition',
    }),
    h('span', { class: 'edition-text' }, h('span', { class: 'edition-label' }, edition.label), h('span', { class: 'edition-hint' }, edition.hint)),
    h('span', { class: 'edition-check' }, chosen && icon('check')),
  );
}

function detectionText(state, status) {
  if (!status) return '正在检查客户端…';
  const { installed, version } = status.compatibility;
  if (!installed) return '未在常用位置检测到，可先保存配置';
  return `已检测到 ${editionById(state.edition).name}${version ? ` ${version}` : ''}`;
}

function detection(state) {
  const status = clientStatus(state);
  const compatibility = status?.compatibility;
  return [
    h(
      'p',
      { class: 'detect-line', role: 'status' },
      h('span', { class: ['detect-dot', compatibility?.installed && 'is-on'], 'aria-hidden': 'true' }),
      detectionText(state, status),
    ),
    compatibility?.blocked && h('p', { class: 'blocked-note' }, icon('alert'), compatibility.blocked),
    compatibility?.warnings?.length > 0 && collapsible('查看兼容性说明', compatibility.warnings),
  ];
}

export function clientStep(state) {
  return [
    h('div', { class: 'product-grid', role: 'radiogroup', 'aria-label': '产品' }, PRODUCTS.map((product) => productCard(product, state))),
    h(
      'div',
      { class: 'edition-group', role: 'radiogroup', 'aria-labelledby': 'edition-heading' },
      h('p', { class: 'group-title', id: 'edition-heading' }, '你使用哪个入口？'),
      editionsOf(productOf(state.edition)).map((edition) => editionRow(edition, state)),
    ),
    detection(state),
    h('p', { class: 'fine-print' }, '仅配置本机入口；Claude 网页版、手机端和云端任务不读取本机配置。'),
  ];
}
