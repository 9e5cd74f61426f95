// The About dialog.

import { PAGE_VERSION } from '../lib/constants.js';
import { h } from '../lib/dom.js';
import { brandMark } from '../lib/icons.js';
import { iconButton } from './controls.js';

export const ABOUT_DIALOG_TITLE = 'about-dialog-title';

export function aboutDialog() {
  return h(
    'div',
    { class: 'dialog-form' },
    h(
      'header',
      { class: 'dialog-head' },
      brandMark('dialog-brand'),
      h('h2', { id: ABOUT_DIALOG_TITLE }, 'Tarvox Connect'),
      iconButton('close', '关闭对话框', { action: 'close-about' }),
    ),
    h('p', { class: 'about-version' }, `v${PAGE_VERSION} · 本地 API 配置器`),
    h('p', { class: 'dialog-text' }, '仅保存站点名称和地址。密钥仅用于所选站点的请求及客户端配置，不写入浏览器存储。'),
    h('div', { class: 'dialog-actions' }, h('span', { class: 'dialog-actions-gap' }), h('button', { type: 'button', class: 'btn btn-primary', 'data-action': 'close-about' }, '知道了')),
  );
}
