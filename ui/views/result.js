// The view after a successful import.

import { h } from '../lib/dom.js';
import { icon } from '../lib/icons.js';
import { importSavedText } from '../wizard/sentences.js';
import { currentStation } from '../wizard/state.js';
import { collapsible } from './controls.js';
import { connectionTest } from './connection-test.js';

function summaryItem(term, value) {
  return h('div', { class: 'summary-item' }, h('dt', null, term), h('dd', null, value));
}

export function resultView(state) {
  const result = state.importResult;
  const models = result.selectedModels ?? [];
  return h(
    'div',
    { class: 'result', 'data-key': 'result' },
    h('div', { class: 'result-mark' }, icon('check')),
    h('h2', { id: 'card-title', class: 'card-title', tabindex: '-1', 'data-card-title': true }, '配置已写入，等待客户端重启'),
    h('p', { class: 'card-text' }, importSavedText(state.edition)),
    h(
      'dl',
      { class: 'result-summary' },
      summaryItem('中转站', currentStation(state).name),
      summaryItem('默认模型', h('code', null, result.model)),
      summaryItem('已导入模型', `${models.length} 个`),
    ),
    h('ul', { class: 'chips', 'aria-label': '已导入模型' }, models.map((id) => h('li', { class: 'chip' }, id))),
    h(
      'div',
      { class: 'next-steps' },
      h('h3', null, '接下来'),
      h('ol', null, (result.nextSteps ?? []).map((step) => h('li', null, step))),
      h('p', null, '已验证配置写入；尚未验证客户端实际发出请求。'),
      connectionTest(state),
    ),
    result.warnings?.length > 0 && collapsible('兼容性提示', result.warnings),
  );
}
