// The station editor: add a station, or edit or delete a custom one.

import { EXAMPLE_STATION_URL, ADDRESS_LIMIT, STATION_NAME_LIMIT } from '../lib/constants.js';
import { h } from '../lib/dom.js';
import { icon } from '../lib/icons.js';
import { iconButton } from './controls.js';

export const STATION_DIALOG_TITLE = 'station-dialog-title';

function field(id, label, input, hint = null) {
  return h('div', { class: 'field' }, h('label', { class: 'field-label', for: id }, label), input, hint && h('p', { class: 'field-hint' }, hint));
}

export function stationDialog(editor) {
  const editing = editor.id !== null;
  return h(
    'form',
    { class: 'dialog-form', novalidate: true, 'data-submit': 'save-station' },
    h(
      'header',
      { class: 'dialog-head' },
      h('span', { class: 'dialog-icon' }, icon('globe')),
      h('h2', { id: STATION_DIALOG_TITLE }, editing ? '编辑中转站' : '添加中转站'),
      iconButton('close', '关闭站点设置', { action: 'close-station' }),
    ),
    h('p', { class: 'dialog-text' }, '保存名称与 API 地址，方便下次选择。'),
    field(
      'station-name',
      '站点名称',
      h('input', {
        id: 'station-name',
        class: 'text-input',
        type: 'text',
        placeholder: '例如：我的中转站',
        maxlength: STATION_NAME_LIMIT,
        autocomplete: 'off',
        value: editor.name,
        autofocus: true,
        'data-input': 'station-name',
      }),
    ),
    field(
      'station-address',
      'API 地址',
      h('input', {
        id: 'station-address',
        class: 'text-input',
        type: 'url',
        placeholder: EXAMPLE_STATION_URL,
        maxlength: ADDRESS_LIMIT,
        autocomplete: 'off',
        autocapitalize: 'off',
        autocorrect: 'off',
        spellcheck: 'false',
        value: editor.address,
        'data-input': 'station-address',
      }),
      '填写服务商提供的 API 基础地址，可包含 /v1。',
    ),
    editor.error && h('div', { class: 'notice notice-error', role: 'alert' }, icon('alert'), h('p', null, editor.error)),
    editing && h('p', { class: 'field-hint' }, '删除仅移除列表记录，已导入的客户端配置不受影响。'),
    h(
      'div',
      { class: 'dialog-actions' },
      editing && h('button', { type: 'button', class: 'btn btn-danger', 'data-action': 'delete-station' }, icon('trash'), '删除'),
      h('span', { class: 'dialog-actions-gap' }),
      h('button', { type: 'button', class: 'btn btn-secondary', 'data-action': 'close-station' }, '取消'),
      h('button', { type: 'submit', class: 'btn btn-primary' }, editing ? '保存修改' : '保存并选择', icon('arrowRight')),
    ),
  );
}
