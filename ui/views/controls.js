// Small building blocks shared by the views.

import { h } from '../lib/dom.js';
import { icon, spinner } from '../lib/icons.js';

export function button(label, { action, arg, variant = 'secondary', disabled = false, busyText = null, ...rest } = {}) {
  return h(
    'button',
    { type: 'button', class: ['btn', `btn-${variant}`], 'data-action': action, 'data-arg': arg, disabled, ...rest },
    busyText ? [spinner(), busyText] : label,
  );
}

export function iconButton(iconName, label, { action, arg, disabled = false, title = null } = {}) {
  return h(
    'button',
    { type: 'button', class: 'icon-btn', 'aria-label': label, title, 'data-action': action, 'data-arg': arg, disabled },
    icon(iconName),
  );
}

// Results of actions are heard through the live regions (lib/live-region.js);
// a notice carries a role only when nothing announces it.
export function notice(kind, text, { closeAction = null, role = null } = {}) {
  return h(
    'div',
    { class: ['notice', `notice-${kind}`], role },
    icon(kind === 'error' ? 'alert' : 'check'),
    h('p', null, text),
    closeAction && iconButton('close', '关闭提示', { action: closeAction }),
  );
}

export function collapsible(summary, items, extraClass = '') {
  return h(
    'details',
    { class: ['collapsible', extraClass] },
    h('summary', null, icon('chevron', 'icon chevron'), summary),
    h('ul', null, items.map((item) => h('li', null, item))),
  );
}
