// The four-step wizard against the real core: station, client, key, models,
// import, and the files that land in the temporary home.

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { test } from 'node:test';

import { TEST_KEY, openApp, useBrowser } from './harness/app.js';
import { writeRecord } from './harness/records.js';
import {
  cardTitle,
  chooseStation,
  discoverModels,
  importSelection,
  modelCheckbox,
  notices,
  stepButton,
  storageWithStation,
  text,
  tickedModels,
  waitForStatus,
} from './harness/wizard.js';

useBrowser();

async function openWithStation(t, options = {}) {
  const app = await openApp(t, { storage: storageWithStation, ...options });
  await waitForStatus(app);
  await chooseStation(app.page, '本机站');
  return app;
}

test('a Codex edition imports end to end through a station added in the dialog', async (t) => {
  const app = await openApp(t, { catalog: [{ id: 'gpt-5', name: 'GPT-5' }, 'gpt-5-mini', 'o4'] });
  const { page } = app;
  await waitForStatus(app);
  assert.equal(await text(cardTitle(page)), '选择中转站');

  await page.getByRole('button', { name: /添加其他中转站/ }).click();
  await page.getByLabel('站点名称').fill('本机站');
  await page.getByLabel('API 地址').fill(`${app.station.baseUrl}/v1/`);
  await page.getByRole('button', { name: '保存并选择' }).click();
  const row = page.locator('.station-row.is-selected');
  assert.equal(await text(row), `本机站 ${app.station.baseUrl.replace('http://', '')}`);
  await page.getByRole('button', { name: '下一步' }).click();
  assert.equal(await text(page.locator('.detect-line')), '未在常用位置检测到，可先保存配置');
  await page.getByRole('button', { name: '上一步' }).click();

  await discoverModels(page, { productName: 'Codex', editionLabel: '桌面版' });
  assert.equal(await text(cardTitle(page)), '选择要导入的模型');
  assert.equal(await text(page.locator('.model-count')), '3 个模型');
  assert.deepEqual(app.station.requests.map((request) => [request.path, request.query, request.authorised]), [
    ['/v1/models', '?client_version=0.130.0', true],
  ]);
  // A display name differing from the id shows the id in small print.
  assert.equal(await text(page.locator('.model-row', { hasText: 'GPT-5' }).first()), 'GPT-5 gpt-5');

  await modelCheckbox(page, 'gpt-5').check();
  await modelCheckbox(page, 'o4').check();
  await page.getByRole('button', { name: '将 o4 设为默认模型' }).click();
  assert.equal(await text(page.locator('.selection-summary')), '已选择 2 个模型 默认：o4');
  assert.match(await text(page.locator('.fine-print')), /Responses 接口/);
  await importSelection(page, 'Codex 桌面版');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), '配置已写入，等待客户端重启');
  assert.equal(await text(page.locator('.result-summary')), '中转站 本机站 默认模型 o4 已导入模型 2 个');
  assert.deepEqual(await page.locator('.chip').allTextContents(), ['gpt-5', 'o4']);
  assert.ok((await page.locator('.next-steps li').count()) > 0, 'the result lists next steps');

  const config = await app.file('.codex/config.toml');
  assert.match(config, /^model = "o4"$/m);
  assert.match(config, /^model_provider = "tarvox-connect"$/m);
  assert.ok(config.includes(`base_url = "${app.station.baseUrl}/v1"`), 'config.toml points at the station');
  assert.ok((await app.file('.codex/auth.json')).includes(TEST_KEY), 'auth.json carries the key');
  const catalog = await app.file('.codex/tarvox-models.json');
  assert.ok(catalog.includes('"gpt-5"') && catalog.includes('"o4"'), 'the catalog file lists the chosen models');

  // The status refresh after the import offers the restore of this client.
  await page.getByRole('button', { name: '恢复 Codex 桌面版 配置' }).waitFor();
  await page.getByRole('button', { name: '配置另一个客户端' }).click();
  assert.equal(await text(cardTitle(page)), '选择中转站');
  assert.equal(await text(page.locator('.station-row.is-selected .station-name')), 'Tarvox 默认');
  assert.equal(await stepButton(page, '客户端').isDisabled(), true);
});

test('a Claude Code edition imports its settings.json', async (t) => {
  const app = await openWithStation(t, { catalog: ['claude-sonnet-4-5', 'claude-opus-4-1'] });
  const { page } = app;
  await discoverModels(page, { productName: 'Claude', editionLabel: '终端版' });
  assert.deepEqual(app.station.requests.map((request) => request.query), ['']);
  assert.match(await text(page.locator('.fine-print')), /Messages 接口/);
  await modelCheckbox(page, 'claude-sonnet-4-5').check();
  await modelCheckbox(page, 'claude-opus-4-1').check();
  await importSelection(page, 'Claude Code 终端版');

  const settings = JSON.parse(await app.file('.claude/settings.json'));
  assert.equal(settings.model, 'claude-sonnet-4-5');
  assert.deepEqual(settings.availableModels, ['claude-sonnet-4-5', 'claude-opus-4-1']);
  assert.equal(settings.env.ANTHROPIC_BASE_URL, app.station.baseUrl);
  assert.ok(settings.env.ANTHROPIC_AUTH_TOKEN === TEST_KEY, 'settings.json carries the key');
  // The key field was cleared: nothing of it is left in the page.
  assert.equal(await page.evaluate((key) => document.documentElement.outerHTML.includes(key), TEST_KEY), false);

  await page.getByRole('button', { name: '恢复 Claude Code 终端版 配置' }).click();
  const dialog = page.getByRole('dialog', { name: '恢复原配置' });
  await dialog.getByRole('button', { name: '恢复', exact: true }).click();
  await dialog.getByText('已恢复', { exact: true }).waitFor();
  assert.equal(existsSync(app.path('.claude/settings.json')), false, 'the restore removed the file the import created');
});

test('typing in the key field discards the models; a refused key shows the core message', async (t) => {
  const app = await openWithStation(t);
  const { page } = app;
  await discoverModels(page);
  await modelCheckbox(page, 'gpt-5').check();
  await page.getByRole('button', { name: '上一步' }).click();
  assert.equal(await stepButton(page, '选择模型').isDisabled(), false);

  await page.getByLabel('API Key').press('End');
  await page.getByLabel('API Key').pressSequentially('x');
  assert.equal(await stepButton(page, '选择模型').isDisabled(), true);

  const keyField = page.getByLabel('API Key');
  assert.equal(await keyField.getAttribute('type'), 'password');
  await page.getByRole('button', { name: '显示密钥' }).click();
  assert.equal(await keyField.getAttribute('type'), 'text');
  assert.equal(await page.getByRole('button', { name: '隐藏密钥' }).getAttribute('aria-pressed'), 'true');

  await page.getByRole('button', { name: '获取可用模型' }).click();
  await notices(page).first().waitFor();
  assert.equal(await text(notices(page)), '密钥未通过验证，请检查是否复制完整。');
  assert.equal(await text(cardTitle(page)), '输入你的 API 密钥');
  await page.getByRole('button', { name: '关闭提示' }).click();
  assert.equal(await notices(page).count(), 0);

  // Changing the edition lowers the furthest step to 2 and clears the key.
  await stepButton(page, '客户端').click();
  await page.locator('.edition-row', { hasText: '终端版' }).click();
  assert.equal(await stepButton(page, 'API 密钥').isDisabled(), true);
  await page.getByRole('button', { name: '下一步' }).click();
  assert.equal(await page.getByLabel('API Key').inputValue(), '');
  assert.equal(await page.getByRole('button', { name: '获取可用模型' }).isDisabled(), true);
});

const numbered = (count) => Array.from({ length: count }, (_, index) => `model-${String(index + 1).padStart(3, '0')}`);

test('at most 200 models: select-all takes the first 200, locks the rest, and then clears them', async (t) => {
  const app = await openWithStation(t, { catalog: numbered(300) });
  const { page } = app;
  await discoverModels(page);
  assert.equal(await text(page.locator('.model-count')), '300 个模型');
  await page.getByRole('button', { name: '全选' }).click();

  assert.deepEqual(await tickedModels(page), numbered(200));
  assert.equal(await text(page.locator('.selection-summary')), '已选择 200 个模型（已达上限） 默认：model-001');
  assert.equal(await modelCheckbox(page, 'model-201').isDisabled(), true);
  assert.equal(await modelCheckbox(page, 'model-300').isDisabled(), true);
  assert.equal(await modelCheckbox(page, 'model-200').isDisabled(), false);

  await modelCheckbox(page, 'model-001').uncheck();
  assert.equal(await text(page.locator('.selection-summary')), '已选择 199 个模型 默认：model-002');
  assert.equal(await modelCheckbox(page, 'model-201').isDisabled(), false);

  // Back at the limit nothing more can be added: the button offers to clear.
  await page.getByRole('button', { name: '全选' }).click();
  assert.equal(await text(page.locator('.selection-summary')), '已选择 200 个模型（已达上限） 默认：model-002');
  await page.getByRole('button', { name: '取消选择' }).click();
  assert.deepEqual(await tickedModels(page), []);
  assert.equal(await page.getByRole('button', { name: '全选' }).isEnabled(), true);

  // At the limit, a search showing none of the ticked models has nothing to add or clear.
  await page.getByRole('button', { name: '全选' }).click();
  await page.getByRole('searchbox', { name: '搜索模型' }).fill('model-25');
  assert.equal(await page.getByRole('button', { name: '选择搜索结果' }).isDisabled(), true);
});

test('the model list box is 180 px high at 740 × 800, 280 px from 900 px, and the page does not scroll', async (t) => {
  const app = await openWithStation(t, { catalog: numbered(300) });
  const { page } = app;
  const pageScrolls = () => page.evaluate(() => document.documentElement.scrollHeight > window.innerHeight);
  await page.getByRole('button', { name: '下一步' }).click();
  await page.locator('.collapsible, .detect-line').first().waitFor();
  assert.equal(await pageScrolls(), false, 'step 2 fits the window');
  await page.getByRole('button', { name: '上一步' }).click();
  await discoverModels(page);
  assert.equal(await pageScrolls(), false, 'step 4 fits the window');
  const list = page.getByRole('group', { name: '勾选要导入的模型' });
  const height = () => list.evaluate((element) => element.getBoundingClientRect().height);
  assert.equal(await height(), 180);
  await page.setViewportSize({ width: 740, height: 960 });
  assert.equal(await height(), 280);
});

/** Presses the centre of what `locator` shows, as the n-th click of a series only. */
async function clickAt(page, locator, clickCount = 1) {
  const box = await locator.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down({ clickCount });
  await page.mouse.up({ clickCount });
}

test('the rest of a double or triple click does not act on the view it brought up', async (t) => {
  const app = await openWithStation(t, { catalog: ['gpt-5'] });
  const { page } = app;
  // The window holds the rest of a click series back while the view changes
  // (the import blocks it): the later clicks land on the new view's buttons.
  await clickAt(page, page.getByRole('button', { name: '下一步' }));
  await clickAt(page, page.getByRole('button', { name: '下一步' }), 2);
  assert.equal(await text(cardTitle(page)), '选择要导入的客户端');
  await page.getByRole('button', { name: '上一步' }).click();

  await discoverModels(page);
  await modelCheckbox(page, 'gpt-5').check();
  await clickAt(page, page.getByRole('button', { name: '导入 Codex 桌面版' }));
  const another = page.getByRole('button', { name: '配置另一个客户端' });
  await another.waitFor();
  await clickAt(page, another, 2);
  await clickAt(page, another, 3);
  assert.equal(await text(cardTitle(page)), '配置已写入，等待客户端重启');
  assert.deepEqual(app.calls.filter((command) => command === 'import_config'), ['import_config']);
  await another.click();
  assert.equal(await text(cardTitle(page)), '选择中转站');
});

test('a press counts from the moment the view changed, however late its paint', async (t) => {
  // Both clicks are dispatched the moment the import result appears, before
  // it can have been painted: one the user made there, which must act (on a
  // busy machine it may be the only press), and one made on the view before,
  // which arrives only now and must not.
  const app = await openWithStation(t, {
    catalog: ['gpt-5'],
    initScript: () => {
      const click = () => new MouseEvent('click', { bubbles: true, cancelable: true, detail: 1 });
      const title = () => document.querySelector('[data-card-title]').textContent.trim();
      let madeOnOldView = null;
      window.titlesAfterPresses = [];
      new MutationObserver(() => {
        const another = document.querySelector('[data-action="configure-another"]');
        if (!another) {
          madeOnOldView = click();
        } else if (madeOnOldView) {
          another.dispatchEvent(madeOnOldView);
          madeOnOldView = null;
          window.titlesAfterPresses.push(title());
          another.dispatchEvent(click());
          window.titlesAfterPresses.push(title());
        }
      }).observe(document, { subtree: true, childList: true });
    },
  });
  const { page } = app;
  await discoverModels(page);
  await modelCheckbox(page, 'gpt-5').check();
  await page.getByRole('button', { name: '导入 Codex 桌面版' }).click();
  await page.waitForFunction(() => window.titlesAfterPresses.length === 2);
  assert.deepEqual(await page.evaluate(() => window.titlesAfterPresses), ['配置已写入，等待客户端重启', '选择中转站']);
});

test('the import button shows its busy state before the core is asked', async (t) => {
  // The window cannot repaint while the core imports: the busy button must
  // have been painted before the page asks for the import.
  const app = await openWithStation(t, {
    catalog: ['gpt-5'],
    initScript: () => {
      let frames = 0;
      let busyFrame = null;
      const count = () => {
        frames += 1;
        requestAnimationFrame(count);
      };
      requestAnimationFrame(count);
      new MutationObserver(() => {
        if (busyFrame === null && document.documentElement.textContent.includes('正在导入…')) busyFrame = frames;
      }).observe(document, { subtree: true, childList: true, characterData: true });
      const { invoke } = window.tarvox;
      window.tarvox.invoke = (command, args) => {
        // No record yet: the busy button went into the page in this very task.
        if (command === 'import_config') window.framesShownBusy = busyFrame === null ? 0 : frames - busyFrame;
        return invoke(command, args);
      };
    },
  });
  const { page } = app;
  await discoverModels(page);
  await modelCheckbox(page, 'gpt-5').check();
  await importSelection(page, 'Codex 桌面版');
  const framesShownBusy = await page.evaluate(() => window.framesShownBusy);
  assert.ok(framesShownBusy >= 1, `the core was asked ${framesShownBusy} frames after the button turned busy`);
});

test('searching narrows the list and select-all takes only the search results', async (t) => {
  const app = await openWithStation(t, { catalog: numbered(300) });
  const { page } = app;
  await discoverModels(page);
  const search = page.getByRole('searchbox', { name: '搜索模型' });
  await search.fill('  MODEL-25 ');
  assert.equal(await text(page.locator('.list-head span')), '找到 10 个');
  await page.getByRole('button', { name: '选择搜索结果' }).click();
  assert.deepEqual(await tickedModels(page), numbered(259).slice(249));
  await page.getByRole('button', { name: '将 model-253 设为默认模型' }).click();
  await modelCheckbox(page, 'model-253').uncheck();
  assert.equal(await text(page.locator('.summary-default')), '默认：model-250');
  await page.getByRole('button', { name: '选择搜索结果' }).click();
  assert.equal(await text(page.locator('.selection-summary')), '已选择 10 个模型 默认：model-250');
  await page.getByRole('button', { name: '取消选择' }).click();
  assert.deepEqual(await tickedModels(page), []);
  assert.equal(await text(page.locator('.summary-default')), '请至少勾选一个');
  assert.equal(await page.getByRole('button', { name: '导入 Codex 桌面版' }).isDisabled(), true);

  await search.fill('nothing-like-this');
  await page.getByText('没有找到匹配的模型').waitFor();
  assert.equal(await page.getByRole('button', { name: '选择搜索结果' }).isDisabled(), true);
  await page.getByRole('button', { name: '清空搜索' }).click();
  assert.equal(await text(page.locator('.list-head span')), '可用模型');
  assert.equal(await modelCheckbox(page, 'model-300').isVisible(), true);
});

test('the Claude desktop edition offers only Claude model ids', async (t) => {
  const ids = ['gpt-4o', 'anthropic/claude-sonnet-4', 'Claude-Opus-4-1', 'claude-sonnet-4[1m]', 'claude-haiku-'];
  const app = await openWithStation(t, { catalog: ids });
  const { page } = app;
  await discoverModels(page, { productName: 'Claude', editionLabel: '桌面版' });
  const offered = [];
  for (const id of ids) {
    const excluded = await page.locator('.model-row', { has: modelCheckbox(page, id) }).getByText('不兼容桌面版').count();
    if (!(await modelCheckbox(page, id).isDisabled()) && excluded === 0) offered.push(id);
  }
  assert.deepEqual(offered, ['anthropic/claude-sonnet-4', 'Claude-Opus-4-1']);

  await page.getByRole('button', { name: '全选' }).click();
  assert.deepEqual(await tickedModels(page), ['anthropic/claude-sonnet-4', 'Claude-Opus-4-1']);
  assert.equal(await page.getByRole('button', { name: '取消选择' }).isVisible(), true);
  await importSelection(page, 'Claude 桌面版');
  const profile = '.config/Claude-3p/configLibrary/761c488f-5a98-4c98-bac9-8b667c5be40a.json';
  assert.ok(existsSync(app.path(profile)), 'the gateway profile was written');
});

test('failures of the core show its message, or the page text when it has none', async (t) => {
  const app = await openApp(t, {
    beforeLoad: (opened) => opened.override('app_status', async () => ({ ok: false, error: '' })),
  });
  const { page } = app;
  await notices(page).first().waitFor();
  assert.equal(await text(notices(page)), '无法读取客户端状态，请重新打开连接器。');
  await page.getByRole('button', { name: '下一步' }).click();
  assert.equal(await text(page.locator('.detect-line')), '正在检查客户端…');
});

test('an interrupted import blocks the import button and says so', async (t) => {
  const app = await openWithStation(t, {
    catalog: ['gpt-5'],
    beforeLoad: (opened) => writeRecord(opened.home, 'codex', { pending: true }),
  });
  const { page } = app;
  await discoverModels(page);
  await modelCheckbox(page, 'gpt-5').check();
  assert.equal(await text(notices(page)), '上次导入被中断，请先通过下方入口恢复配置。');
  assert.equal(await page.getByRole('button', { name: '导入 Codex 桌面版' }).isDisabled(), true);
  await page.getByRole('button', { name: '恢复 Codex 桌面版 配置' }).waitFor();
});
