// The page's own check of a station base address (the core checks again with
// its own wording; this one only keeps bad entries out of the station list).

import { ADDRESS_LIMIT, EXAMPLE_STATION_URL } from './constants.js';

const ADDRESS_MESSAGES = {
  tooLong: 'API 地址过长，请检查后重试。',
  notAUrl: `请填写完整的 API 地址，例如 ${EXAMPLE_STATION_URL}。`,
  needsHttps: '请使用 HTTPS 地址；本机调试可使用 HTTP。',
  hasExtras: '地址中不能包含账号、密钥、查询参数或锚点。',
  endpointPath: '请填写 API 基础地址，不要包含 /responses 或 /messages 等接口路径。',
};

const LOCAL_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]']);
const ENDPOINT_SUFFIXES = ['/responses', '/messages', '/chat/completions'];

function parseAbsolute(text) {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

function schemeAllowed(url) {
  if (url.protocol === 'https:') return true;
  return url.protocol === 'http:' && LOCAL_HOSTS.has(url.hostname);
}

function hasExtras(url) {
  return url.hostname === '' || url.username !== '' || url.password !== '' || url.search !== '' || url.hash !== '';
}

const trimSlashes = (text) => text.replace(/\/+$/, '');

// Seen through any number of trailing "/v1": the stored address loses one of
// them and is checked again on every load and by the core, so an endpoint
// behind them would be refused later instead of now.
function namesEndpoint(path) {
  for (let rest = path; ; rest = trimSlashes(rest.slice(0, -3))) {
    if (ENDPOINT_SUFFIXES.some((suffix) => rest.endsWith(suffix))) return true;
    if (!rest.endsWith('/v1')) return false;
  }
}

/** Returns { ok: true, value: normalised address } or { ok: false, message }. */
export function checkStationAddress(text) {
  const trimmed = String(text).trim();
  if (trimmed.length > ADDRESS_LIMIT) return { ok: false, message: ADDRESS_MESSAGES.tooLong };
  const url = parseAbsolute(trimmed);
  if (!url) return { ok: false, message: ADDRESS_MESSAGES.notAUrl };
  if (!schemeAllowed(url)) return { ok: false, message: ADDRESS_MESSAGES.needsHttps };
  if (hasExtras(url)) return { ok: false, message: ADDRESS_MESSAGES.hasExtras };
  const path = trimSlashes(url.pathname);
  if (namesEndpoint(path)) return { ok: false, message: ADDRESS_MESSAGES.endpointPath };
  url.pathname = path.endsWith('/v1') ? path.slice(0, -3) : path;
  return { ok: true, value: trimSlashes(url.href) };
}

export function displayAddress(address) {
  return address.replace(/^https?:\/\//, '');
}
