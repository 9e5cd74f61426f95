// The restore dialog's content.

import { RESTORE_CLIENTS, restoreClientName } from '../lib/catalog.js';
import { h } from '../lib/dom.js';
import { icon, spinner } from '../lib/icons.js';
import { liveRegions } from '../lib/live-region.js';
import { canRestore, chosenPoint, isOffered, restoreMessage, restoreModified } from '../wizard/state.js';
import { notice } from './controls.js';

export const RESTORE_DIALOG_TITLE = 'restore-dialog-title';

function offeredClients(restore) {
  return RESTORE_CLIENTS.filter(({ client }) => isOffered(restore.points.find((point) => point.client === client)));
}

function doneBody(restore) {
  const { wasPending } = restore.done;
  return h(
    'div',
    { class: 'restore-done' },
    h('div', { class: 'result-mark' }, icon('check')),
    h('h3', null, wasPending ? '已撤回未完成的导入' : '已恢复'),
    h('p', null, wasPending ? '还可以继续恢复到最初导入前。' : `重新打开 ${restoreClientName(restore.chosen)} 即可生效。`),
  );
}

function chooserBody(restore, offered) {
  const point = chosenPoint(restore);
  return h(
    'div',
    { class: 'restore-chooser' },
    h('p', { class: 'dialog-text' }, '撤回连接器的修改，回到导入前。'),
    h('label', { class: 'field-label', for: 'restore-client' }, '选择客户端'),
    h(
      'select',
      { id: 'restore-client', class: 'select', disabled: restore.restoring, 'data-change': 'choose-restore-client' },
      offered.map(({ client, name }) => h('option', { value: client, selected: client === restore.chosen }, name)),
    ),
    point?.available && [
      point.pending && h('p', { class: 'field-hint' }, '上次导入未完成，将先撤回那次修改。'),
      restoreModified(restore) &&
        h(
          'label',
          { class: 'check-row' },
          h('input', { type: 'checkbox', checked: restore.confirmed, disabled: restore.restoring, 'data-change': 'confirm-overwrite' }),
          h('span', null, '同时撤销导入后的配置改动'),
        ),
      h('p', { class: 'field-hint' }, '请先退出对应客户端，恢复后重新打开。'),
    ],
  );
}

function body(restore) {
  if (restore.done) return doneBody(restore);
  if (restore.loading) return h('p', { class: 'restore-loading' }, spinner(), '正在检查配置…');
  const offered = offeredClients(restore);
  if (offered.length > 0) return chooserBody(restore, offered);
  if (!restoreMessage(restore)) return h('p', { class: 'dialog-text' }, '暂无可恢复的配置。');
  return null;
}

function messageBlock(restore) {
  const message = restoreMessage(restore);
  if (!message) return null;
  return h(
    'div',
    { class: 'restore-message' },
    notice('error', message),
    !restore.done &&
      h(
        'button',
        { type: 'button', class: 'text-btn', disabled: restore.restoring || restore.loading, 'data-action': 'reload-restore' },
        '重新检查',
      ),
  );
}

function actionButtons(restore) {
  const gap = h('span', { class: 'dialog-actions-gap' });
  if (restore.done) {
    return [
      gap,
      restore.done.wasPending && h('button', { type: 'button', class: 'btn btn-secondary', 'data-action': 'continue-restore' }, '继续恢复'),
      h('button', { type: 'button', class: 'btn btn-primary', 'data-action': 'close-restore' }, '完成'),
    ];
  }
  if (!restore.loading && offeredClients(restore).length === 0 && !restoreMessage(restore)) {
    return [gap, h('button', { type: 'button', class: 'btn btn-primary', 'data-action': 'close-restore' }, '知道了')];
  }
  return [
    gap,
    h('button', { type: 'button', class: 'btn btn-secondary', disabled: restore.restoring, 'data-action': 'close-restore' }, '取消'),
    h(
      'button',
      { type: 'button', class: 'btn btn-primary', disabled: !canRestore(restore), 'data-action': 'restore' },
      restore.restoring ? [spinner(), '正在恢复…'] : '恢复',
    ),
  ];
}

export function restoreDialog(restore) {
  return h(
    'div',
    { class: 'dialog-form', 'aria-busy': restore.loading || restore.restoring ? 'true' : 'false' },
    h(
      'header',
      { class: 'dialog-head' },
      h('span', { class: 'dialog-icon' }, icon('undo')),
      h('h2', { id: RESTORE_DIALOG_TITLE }, '恢复原配置'),
      h(
        'button',
        { type: 'button', class: 'icon-btn', 'aria-label': '关闭恢复窗口', disabled: restore.restoring, 'data-action': 'close-restore' },
        icon('close'),
      ),
    ),
    body(restore),
    messageBlock(restore),
    h('div', { class: 'dialog-actions' }, actionButtons(restore)),
    liveRegions(),
  );
}
