// Step 4: the discovered models, search, ticks and the default model.

import { isCodexEdition } from '../lib/catalog.js';
import { MODEL_LIMIT } from '../lib/constants.js';
import { h } from '../lib/dom.js';
import { icon } from '../lib/icons.js';
import { isSelectable } from '../lib/models.js';
import { modelCountText } from '../wizard/sentences.js';
import { modelView } from '../wizard/state.js';
import { connectionTest } from './connection-test.js';

function selectAllLabel(view) {
  if (view.allSelected) return '取消选择';
  return view.searching ? '选择搜索结果' : '全选';
}

function defaultButton(model, state) {
  const isDefault = state.selection.defaultId === model.id;
  return h(
    'button',
    {
      type: 'button',
      class: ['default-btn', isDefault && 'is-default'],
      'aria-label': `将 ${model.id} 设为默认模型`,
      'aria-pressed': isDefault ? 'true' : 'false',
      disabled: Boolean(state.busy),
      'data-action': 'set-default',
      'data-arg': model.id,
    },
    isDefault && h('span', { class: 'default-dot', 'aria-hidden': 'true' }),
    isDefault ? '默认模型' : '设为默认',
  );
}

function buildRow(model, state, { ticked, allowed, full }, signature) {
  return h(
    'div',
    { class: ['model-row', ticked && 'is-ticked', !allowed && 'is-excluded'], 'data-key': model.id, 'data-sig': signature },
    h(
      'label',
      { class: 'model-choice' },
      h('input', {
        type: 'checkbox',
        'aria-label': `导入 ${model.id}`,
        checked: ticked,
        disabled: Boolean(state.busy) || !allowed || (!ticked && full),
        'data-change': 'toggle-model',
        'data-arg': model.id,
      }),
      h(
        'span',
        { class: 'model-text' },
        h('span', { class: 'model-name' }, model.name),
        model.name !== model.id && h('code', { class: 'model-id' }, model.id),
      ),
      !allowed && h('span', { class: 'tag' }, '不兼容桌面版'),
    ),
    ticked && defaultButton(model, state),
  );
}

// Catalogs run to thousands of models: a row is rebuilt only when something
// it shows changed, and the cache lives as long as its discovery.
const rowCache = { discoveryId: null, rows: new Map() };

function modelRow(model, view, state) {
  if (rowCache.discoveryId !== state.discovery.discoveryId) {
    rowCache.discoveryId = state.discovery.discoveryId;
    rowCache.rows.clear();
  }
  const facts = {
    ticked: view.chosen.has(model.id),
    allowed: isSelectable(state.edition, model.id),
    full: view.chosen.size >= MODEL_LIMIT,
  };
  const isDefault = state.selection.defaultId === model.id;
  const signature = [facts.ticked, facts.allowed, facts.full, isDefault, Boolean(state.busy)].map(Number).join('');
  const cached = rowCache.rows.get(model.id);
  if (cached?.signature === signature) return cached.row;
  const row = buildRow(model, state, facts, signature);
  rowCache.rows.set(model.id, { signature, row });
  return row;
}

function emptyList() {
  return h(
    'div',
    { class: 'empty-list', 'data-key': 'empty' },
    icon('search', 'icon empty-icon'),
    h('p', null, '没有找到匹配的模型'),
    h('button', { type: 'button', class: 'text-btn', 'data-action': 'clear-search' }, '清空搜索'),
  );
}

function summary(state) {
  const count = state.selection.ids.length;
  return h(
    'div',
    { class: 'selection-summary', role: 'status' },
    h('span', null, `已选择 ${count} 个模型`, count >= MODEL_LIMIT && '（已达上限）'),
    state.selection.defaultId
      ? h('span', { class: 'summary-default' }, '默认：', h('code', null, state.selection.defaultId))
      : h('span', { class: 'summary-default is-missing' }, '请至少勾选一个'),
  );
}

export function modelStep(state) {
  const view = modelView(state);
  return [
    h(
      'div',
      { class: 'model-toolbar' },
      h(
        'div',
        { class: 'search-field' },
        icon('search', 'icon field-icon'),
        h('input', {
          type: 'search',
          'aria-label': '搜索模型',
          placeholder: '搜索模型名称…',
          autocomplete: 'off',
          spellcheck: 'false',
          value: state.search,
          'data-input': 'search',
        }),
      ),
      h('span', { class: 'model-count' }, modelCountText(view.models.length)),
    ),
    h(
      'div',
      { class: 'list-head' },
      h('span', null, view.searching ? `找到 ${view.visible.length} 个` : '可用模型'),
      h(
        'button',
        {
          type: 'button',
          class: 'text-btn',
          disabled: Boolean(state.busy) || !view.selectAllUseful,
          'data-action': 'toggle-all',
        },
        selectAllLabel(view),
      ),
    ),
    h(
      'div',
      { class: 'model-list', role: 'group', 'aria-label': '勾选要导入的模型' },
      view.visible.length > 0 ? view.visible.map((model) => modelRow(model, view, state)) : emptyList(),
    ),
    summary(state),
    connectionTest(state, Boolean(state.selection.defaultId)),
    h(
      'p',
      { class: 'fine-print' },
      `模型列表来自当前密钥，实际调用需中转站支持 ${isCodexEdition(state.edition) ? 'Responses' : 'Messages'} 接口。`,
    ),
  ];
}
