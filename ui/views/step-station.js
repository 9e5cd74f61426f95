// Step 1: the station list and the entry to add a station.

import { displayAddress } from '../lib/address.js';
import { h } from '../lib/dom.js';
import { brandMark, icon } from '../lib/icons.js';
import { DEFAULT_STATION, allStations } from '../lib/registry.js';
import { iconButton } from './controls.js';

export function stationEmblem(station) {
  return h(
    'span',
    { class: ['emblem', station.id === DEFAULT_STATION.id && 'emblem-brand'] },
    station.id === DEFAULT_STATION.id ? brandMark('emblem-image') : icon('globe'),
  );
}

function stationRow(station, state) {
  const isDefault = station.id === DEFAULT_STATION.id;
  const selected = station.id === state.stations.selected;
  return h(
    'div',
    { class: ['station-row', selected && 'is-selected'], 'data-key': station.id },
    h(
      'label',
      { class: 'station-choice' },
      h('input', {
        type: 'radio',
        name: 'station',
        class: 'visually-hidden',
        value: station.id,
        checked: selected,
        disabled: Boolean(state.busy),
        'data-change': 'choose-station',
      }),
      stationEmblem(station),
      h(
        'span',
        { class: 'station-text' },
        h('span', { class: 'station-name' }, station.name, isDefault && h('span', { class: 'badge' }, '默认')),
        h('span', { class: 'station-url' }, displayAddress(station.baseUrl)),
      ),
      h('span', { class: 'radio-mark', 'aria-hidden': 'true' }),
    ),
    !isDefault &&
      iconButton('pencil', `编辑 ${station.name}`, { action: 'edit-station', arg: station.id, disabled: Boolean(state.busy) }),
  );
}

export function stationStep(state) {
  return [
    h(
      'div',
      { class: 'station-list', role: 'radiogroup', 'aria-label': '选择中转站（单选）' },
      allStations(state.stations).map((station) => stationRow(station, state)),
    ),
    h(
      'button',
      { type: 'button', class: 'add-station', 'data-action': 'add-station', disabled: Boolean(state.busy) },
      h('span', { class: 'add-icon' }, icon('plus')),
      h('span', { class: 'add-text' }, h('strong', null, '添加其他中转站'), h('small', null, '填写名称和 API 地址')),
    ),
  ];
}
