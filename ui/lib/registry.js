// The station list: the built-in default station plus up to 30 custom ones,
// kept as a versioned JSON document in local storage.

import { checkStationAddress } from './address.js';
import {
  CUSTOM_STATION_LIMIT,
  DEFAULT_STATION_URL,
  STATION_NAME_LIMIT,
  STATIONS_KEY,
} from './constants.js';
import { readStored, writeStored } from './storage.js';
import { newUuid } from './uuid.js';

export const DEFAULT_STATION = Object.freeze({ id: 'tarvox', name: 'Tarvox', baseUrl: DEFAULT_STATION_URL });

const STATION_MESSAGES = {
  badName: '请填写 1–32 个字符的站点名称。',
  duplicateAddress: '这个 API 地址已在列表中，请直接选择已有站点。',
  duplicateName: '这个名称已被使用，换一个更容易区分的名称吧。',
  tooMany: '最多保存 30 个自定义站点，请先删除不再使用的站点。',
  unexpected: '站点信息无法保存，请检查后重试。',
};

const STORED_ID = /^custom-[a-zA-Z0-9-]{1,80}$/;
// U+0000–U+001F and U+007F.
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f]/;

const isPlainObject = (value) => typeof value === 'object' && value !== null && !Array.isArray(value);

function emptyStationList() {
  return { selected: DEFAULT_STATION.id, custom: [] };
}

function acceptableName(name) {
  const trimmed = name.trim();
  return !CONTROL_CHARACTER.test(name) && trimmed.length >= 1 && trimmed.length <= STATION_NAME_LIMIT;
}

function parseDocument(text) {
  if (typeof text !== 'string') return null;
  try {
    const document = JSON.parse(text);
    if (!isPlainObject(document) || document.version !== 1 || !Array.isArray(document.custom)) return null;
    return document;
  } catch {
    return null;
  }
}

function acceptEntry(entry, knownIds, knownAddresses) {
  if (!isPlainObject(entry)) return null;
  const { id, name, baseUrl } = entry;
  if (typeof id !== 'string' || !STORED_ID.test(id) || knownIds.has(id)) return null;
  if (typeof name !== 'string' || !acceptableName(name)) return null;
  if (typeof baseUrl !== 'string') return null;
  const address = checkStationAddress(baseUrl);
  if (!address.ok || knownAddresses.has(address.value)) return null;
  return { id, name: name.trim(), baseUrl: address.value };
}

/** Stored text (or null) → station list; invalid entries are dropped one by one. */
export function loadStationList(text) {
  const list = emptyStationList();
  const document = parseDocument(text);
  if (!document) return list;
  const knownIds = new Set([DEFAULT_STATION.id]);
  const knownAddresses = new Set([DEFAULT_STATION.baseUrl]);
  for (const entry of document.custom.slice(0, CUSTOM_STATION_LIMIT)) {
    const station = acceptEntry(entry, knownIds, knownAddresses);
    if (!station) continue;
    list.custom.push(station);
    knownIds.add(station.id);
    knownAddresses.add(station.baseUrl);
  }
  if (typeof document.selected === 'string' && knownIds.has(document.selected)) list.selected = document.selected;
  return list;
}

function documentText(list) {
  return JSON.stringify({
    version: 1,
    selected: list.selected,
    custom: list.custom.map(({ id, name, baseUrl }) => ({ id, name, baseUrl })),
  });
}

export function readStationList() {
  return loadStationList(readStored(STATIONS_KEY));
}

/** Writes only what a later load accepts; returns whether it was stored. */
export function storeStationList(list) {
  return writeStored(STATIONS_KEY, documentText(loadStationList(documentText(list))));
}

export function allStations(list) {
  return [DEFAULT_STATION, ...list.custom];
}

export function selectedStation(list) {
  return allStations(list).find((station) => station.id === list.selected) ?? DEFAULT_STATION;
}

export function findCustomStation(list, id) {
  return list.custom.find((station) => station.id === id) ?? null;
}

function checkDraft(draft, list, editedId) {
  const name = draft.name.trim();
  if (name.length === 0 || name.length > STATION_NAME_LIMIT || CONTROL_CHARACTER.test(name)) {
    return { ok: false, message: STATION_MESSAGES.badName };
  }
  const address = checkStationAddress(draft.address);
  if (!address.ok) return address;
  const others = allStations(list).filter((station) => station.id !== editedId);
  if (others.some((station) => station.baseUrl === address.value)) {
    return { ok: false, message: STATION_MESSAGES.duplicateAddress };
  }
  const lowerName = name.toLowerCase();
  if (others.some((station) => station.name.toLowerCase() === lowerName)) {
    return { ok: false, message: STATION_MESSAGES.duplicateName };
  }
  if (editedId === null && list.custom.length >= CUSTOM_STATION_LIMIT) {
    return { ok: false, message: STATION_MESSAGES.tooMany };
  }
  return { ok: true, station: { id: editedId ?? `custom-${newUuid()}`, name, baseUrl: address.value } };
}

/**
 * Checks the dialog's fields for a new station (editedId null) or an edited
 * one. Returns { ok: true, station } or { ok: false, message }.
 */
export function validateStationDraft(draft, list, editedId) {
  try {
    return checkDraft(draft, list, editedId);
  } catch {
    return { ok: false, message: STATION_MESSAGES.unexpected };
  }
}

export function withSavedStation(list, station) {
  const exists = list.custom.some((entry) => entry.id === station.id);
  const custom = exists
    ? list.custom.map((entry) => (entry.id === station.id ? station : entry))
    : [...list.custom, station];
  return { selected: station.id, custom };
}

export function withoutStation(list, id) {
  return { selected: DEFAULT_STATION.id, custom: list.custom.filter((entry) => entry.id !== id) };
}
