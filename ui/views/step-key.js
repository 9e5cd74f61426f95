// Step 3: the API key form.

import { displayAddress } from '../lib/address.js';
import { editionById, productOf } from '../lib/catalog.js';
import { KEY_LIMIT } from '../lib/constants.js';
import { h } from '../lib/dom.js';
import { icon } from '../lib/icons.js';
import { currentStation } from '../wizard/state.js';
import { productIcon } from './step-client.js';
import { stationEmblem } from './step-station.js';

export const KEY_FORM_ID = 'key-form';

function route(state) {
  const station = currentStation(state);
  return h(
    'div',
    { class: 'route' },
    h('span', { class: 'route-end' }, stationEmblem(station), h('span', null, station.name)),
    icon('arrowRight', 'icon route-arrow'),
    h('span', { class: 'route-end' }, h('span', { class: 'emblem' }, productIcon(productOf(state.edition))), h('span', null, editionById(state.edition).name)),
  );
}

function keyField(state) {
  const busy = Boolean(state.busy);
  return h(
    'div',
    { class: 'key-field' },
    icon('key', 'icon field-icon'),
    h('input', {
      id: 'api-key',
      type: state.keyVisible ? 'text' : 'password',
      placeholder: '粘贴你的 API 密钥',
      maxlength: KEY_LIMIT,
      autocomplete: 'off',
      autocapitalize: 'off',
      autocorrect: 'off',
      spellcheck: 'false',
      value: state.keyText,
      disabled: busy,
      'data-input': 'type-key',
    }),
    h(
      'button',
      {
        type: 'button',
        class: 'icon-btn',
        'aria-label': state.keyVisible ? '隐藏密钥' : '显示密钥',
        'aria-pressed': state.keyVisible ? 'true' : 'false',
        'data-action': 'toggle-key',
      },
      icon(state.keyVisible ? 'eyeOff' : 'eye'),
    ),
  );
}

export function keyStep(state) {
  return h(
    'form',
    { id: KEY_FORM_ID, class: 'key-form', novalidate: true, 'data-submit': 'discover' },
    route(state),
    h('label', { class: 'field-label', for: 'api-key' }, 'API Key'),
    keyField(state),
    h('p', { class: 'field-hint' }, icon('lock'), `密钥仅发送至 ${displayAddress(currentStation(state).baseUrl)}`),
    h(
      'div',
      { class: 'next-note' },
      h('strong', null, '下一步'),
      h('p', null, '读取当前密钥的模型列表，', h('br'), '由你决定导入哪些模型。'),
    ),
  );
}
