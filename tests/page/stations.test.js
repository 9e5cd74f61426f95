// The station registry: what a stored list loads as, the station dialog's
// checks, saving, editing, deleting, and pages whose storage fails.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { STATIONS_KEY, openApp, useBrowser } from './harness/app.js';
import { chooseStation, stationDocument, stationNames, stepButton, text, waitForStatus } from './harness/wizard.js';

useBrowser();

const DEFAULT_ADDRESS = 'https://api.tarvox.com';
const EXAMPLE = 'https://relay.example.com/v1';

const MESSAGES = {
  badName: '请填写 1–32 个字符的站点名称。',
  notAUrl: `请填写完整的 API 地址，例如 ${EXAMPLE}。`,
  needsHttps: '请使用 HTTPS 地址；本机调试可使用 HTTP。',
  hasExtras: '地址中不能包含账号、密钥、查询参数或锚点。',
  endpointPath: '请填写 API 基础地址，不要包含 /responses 或 /messages 等接口路径。',
  duplicateAddress: '这个 API 地址已在列表中，请直接选择已有站点。',
  duplicateName: '这个名称已被使用，换一个更容易区分的名称吧。',
  tooMany: '最多保存 30 个自定义站点，请先删除不再使用的站点。',
  notStored: '站点已在本次会话中选中，但无法保存到本机。',
};

const station = (n, overrides = {}) => ({ id: `custom-${n}`, name: `站点 ${n}`, baseUrl: `https://s${n}.example.com`, ...overrides });
const stations = (count) => Array.from({ length: count }, (_, index) => station(index + 1));
const names = (list) => ['Tarvox', ...list.map((entry) => entry.name)];

const dialog = (page) => page.getByRole('dialog');

async function storedList(page) {
  return JSON.parse(await page.evaluate((key) => localStorage.getItem(key), STATIONS_KEY));
}

async function openEditor(page, name = null) {
  if (name) await page.getByRole('button', { name: `编辑 ${name}` }).click();
  else await page.getByRole('button', { name: /添加其他中转站/ }).click();
  await dialog(page).waitFor();
}

async function fillEditor(page, name, address) {
  await page.getByLabel('站点名称').fill(name);
  await page.getByLabel('API 地址').fill(address);
}

async function saveStation(page, name, address) {
  await openEditor(page);
  await fillEditor(page, name, address);
  await page.getByRole('button', { name: '保存并选择' }).click();
}

test('a stored list loads entry by entry, and the default station is selected at start', async (t) => {
  const app = await openApp(t);
  const { page } = app;
  const thirtyFive = stations(35);
  const cases = [
    { name: 'the first 30 of 35', stored: stationDocument(thirtyFive, 'custom-3'), expected: names(thirtyFive.slice(0, 30)) },
    {
      name: 'an invalid entry among the first 30 is not replaced by the 31st',
      stored: stationDocument([...stations(4), { id: 'nope', name: 'x', baseUrl: 'https://x.example.com' }, ...stations(35).slice(4)]),
      expected: names(stations(29)),
    },
    {
      name: 'addresses equal to the default or an earlier entry after normalising',
      stored: stationDocument([
        station(1, { baseUrl: `${DEFAULT_ADDRESS.toUpperCase()}/v1/` }),
        station(2),
        station(3, { baseUrl: 'https://s2.example.com/v1' }),
      ]),
      expected: names([station(2)]),
    },
    {
      name: 'names: a tab inside is dropped, surrounding spaces are trimmed, ids are unique',
      stored: stationDocument([
        station(1, { name: '站\t点' }),
        station(2, { name: '  留白  ' }),
        station(3, { id: 'custom-2' }),
        station(4, { name: 'x'.repeat(33) }),
        station(5, { baseUrl: 'http://192.168.1.2' }),
      ]),
      expected: ['Tarvox', '留白'],
    },
    { name: 'wrong version', stored: JSON.stringify({ version: 2, selected: 'tarvox', custom: stations(2) }), expected: ['Tarvox'] },
    { name: 'not JSON', stored: '{"version":1,', expected: ['Tarvox'] },
    { name: 'custom not a list', stored: JSON.stringify({ version: 1, custom: station(1) }), expected: ['Tarvox'] },
  ];
  for (const entry of cases) {
    await page.evaluate(([key, value]) => localStorage.setItem(key, value), [STATIONS_KEY, entry.stored]);
    await page.reload();
    await waitForStatus(app);
    assert.deepEqual(await stationNames(page), entry.expected, entry.name);
    assert.equal(await text(page.locator('.station-row.is-selected .station-name')), 'Tarvox 默认', entry.name);
  }
});

test('the station dialog refuses bad entries with the first failed check', async (t) => {
  const app = await openApp(t);
  const { page } = app;
  await waitForStatus(app);
  await openEditor(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'station-name');
  assert.equal(await page.getByLabel('API 地址').getAttribute('placeholder'), EXAMPLE);
  const cases = [
    ['', 'https://x.example.com', MESSAGES.badName],
    ['   ', 'https://x.example.com', MESSAGES.badName],
    ['甲', '', MESSAGES.notAUrl],
    ['甲', 'relay.example.com', MESSAGES.notAUrl],
    ['甲', 'http://relay.example.com', MESSAGES.needsHttps],
    ['甲', 'http://10.0.0.5:8080/v1', MESSAGES.needsHttps],
    ['甲', 'ftp://relay.example.com', MESSAGES.needsHttps],
    ['甲', 'https://user:pw@relay.example.com', MESSAGES.hasExtras],
    ['甲', 'https://relay.example.com/v1?group=a', MESSAGES.hasExtras],
    ['甲', 'https://relay.example.com/#top', MESSAGES.hasExtras],
    ['甲', 'https://relay.example.com/v1/responses/', MESSAGES.endpointPath],
    ['甲', 'https://relay.example.com/chat/completions', MESSAGES.endpointPath],
    ['甲', 'https://relay.example.com/responses/v1/', MESSAGES.endpointPath],
    ['甲', ' HTTPS://API.TARVOX.COM:443/v1/ ', MESSAGES.duplicateAddress],
    ['TarVox', 'https://relay.example.com', MESSAGES.duplicateName],
  ];
  for (const [name, address, message] of cases) {
    await fillEditor(page, name, address);
    await page.getByRole('button', { name: '保存并选择' }).click();
    assert.equal(await text(dialog(page).getByRole('alert')), message, `${JSON.stringify(name)} ${address}`);
  }
  await page.getByLabel('站点名称').pressSequentially('乙');
  assert.equal(await dialog(page).getByRole('alert').count(), 0, 'the error goes with the next change');
  await page.keyboard.press('Escape');
  await dialog(page).waitFor({ state: 'hidden' });
  assert.deepEqual(await stationNames(page), ['Tarvox']);
});

test('saving normalises and selects; editing keeps the id; deleting selects the default', async (t) => {
  const app = await openApp(t);
  const { page } = app;
  await waitForStatus(app);
  await saveStation(page, '  本机调试  ', 'http://localhost:8080/v1/');
  await saveStation(page, '第二站', 'https://second.example.com/proxy/v1');
  assert.deepEqual(await stationNames(page), ['Tarvox', '本机调试', '第二站']);
  assert.equal(await text(page.locator('.station-row.is-selected .station-url')), 'second.example.com/proxy');

  let stored = await storedList(page);
  assert.deepEqual(Object.keys(stored), ['version', 'selected', 'custom']);
  assert.deepEqual(Object.keys(stored.custom[0]), ['id', 'name', 'baseUrl']);
  assert.match(stored.custom[0].id, /^custom-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.deepEqual(
    stored.custom.map(({ name, baseUrl }) => [name, baseUrl]),
    [['本机调试', 'http://localhost:8080'], ['第二站', 'https://second.example.com/proxy']],
  );
  assert.equal(stored.selected, stored.custom[1].id);

  for (const address of ['https://second.example.com/proxy/', 'https://second.example.com/proxy/v1/']) {
    await openEditor(page);
    await fillEditor(page, '第三站', address);
    await page.getByRole('button', { name: '保存并选择' }).click();
    assert.equal(await text(dialog(page).getByRole('alert')), MESSAGES.duplicateAddress, address);
    await page.getByRole('button', { name: '关闭站点设置' }).click();
  }

  await openEditor(page, '本机调试');
  assert.equal(await text(dialog(page).getByRole('heading')), '编辑中转站');
  assert.equal(await page.getByLabel('API 地址').inputValue(), 'http://localhost:8080');
  await page.getByLabel('站点名称').fill('本机');
  await page.getByRole('button', { name: '保存修改' }).click();
  stored = await storedList(page);
  assert.deepEqual(stored.custom.map((entry) => entry.name), ['本机', '第二站']);
  assert.equal(stored.selected, stored.custom[0].id);

  await chooseStation(page, '第二站');
  await openEditor(page, '本机');
  await page.getByRole('button', { name: '删除' }).click();
  assert.deepEqual(await stationNames(page), ['Tarvox', '第二站']);
  assert.equal(await text(page.locator('.station-row.is-selected .station-name')), 'Tarvox 默认');
  stored = await storedList(page);
  assert.deepEqual([stored.selected, stored.custom.map((entry) => entry.name)], ['tarvox', ['第二站']]);

  await openEditor(page);
  await page.getByRole('button', { name: '取消' }).click();
  assert.equal(await dialog(page).count(), 0);
});

test('a 31st custom station is refused while editing one of 30 is allowed', async (t) => {
  const app = await openApp(t, { storage: { [STATIONS_KEY]: stationDocument(stations(30)) } });
  const { page } = app;
  await waitForStatus(app);
  await saveStation(page, '第三十一', 'https://thirty-one.example.com');
  assert.equal(await text(dialog(page).getByRole('alert')), MESSAGES.tooMany);
  await page.getByRole('button', { name: '关闭站点设置' }).click();
  await openEditor(page, '站点 30');
  await page.getByLabel('API 地址').fill('https://thirty-one.example.com');
  await page.getByRole('button', { name: '保存修改' }).click();
  assert.equal(await text(page.locator('.station-row.is-selected .station-url')), 'thirty-one.example.com');
});

test('choosing another station lowers the furthest step to the first', async (t) => {
  const app = await openApp(t, { storage: { [STATIONS_KEY]: stationDocument(stations(1)) } });
  const { page } = app;
  await waitForStatus(app);
  await page.getByRole('button', { name: '下一步' }).click();
  await page.getByRole('button', { name: '下一步' }).click();
  await stepButton(page, '中转站').click();
  assert.equal(await stepButton(page, 'API 密钥').isDisabled(), false);
  await chooseStation(page, '站点 1');
  assert.equal(await stepButton(page, '客户端').isDisabled(), true);
  assert.equal(await text(page.locator('.card-text')), '默认使用 Tarvox，也可以选择其他中转站。');
});

const failingStorage = {
  'writes throw': () => {
    Storage.prototype.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError');
    };
  },
  'reads throw': () => {
    Storage.prototype.getItem = () => {
      throw new DOMException('denied', 'SecurityError');
    };
  },
  'storage itself is denied': () => {
    Object.defineProperty(window, 'localStorage', {
      get() {
        throw new DOMException('denied', 'SecurityError');
      },
    });
  },
};

test('a page whose storage fails keeps its list for the session', async (t) => {
  for (const [name, initScript] of Object.entries(failingStorage)) {
    await t.test(name, async (t) => {
      const app = await openApp(t, { initScript, storage: { [STATIONS_KEY]: stationDocument(stations(2)) } });
      const { page } = app;
      await waitForStatus(app);
      const readable = name === 'writes throw';
      const writable = name === 'reads throw';
      assert.deepEqual(await stationNames(page), readable ? names(stations(2)) : ['Tarvox']);
      await saveStation(page, '新站', 'https://new.example.com');
      assert.equal(await page.locator('.card .notice').count(), writable ? 0 : 1);
      if (!writable) assert.equal(await text(page.locator('.card .notice')), MESSAGES.notStored);
      assert.equal(await text(page.locator('.station-row.is-selected .station-name')), '新站');
      await page.getByRole('button', { name: '切换深色外观' }).click();
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    });
  }
});
