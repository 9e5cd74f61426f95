// The restore dialog against the real core, with backup and pending records
// written in the core's on-disk format.

import assert from 'node:assert/strict';
import { copyFileSync, existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { openApp, useBrowser } from './harness/app.js';
import { CLAUDE_SETTINGS, CODEX_CONFIG, writeRecord, writeText } from './harness/records.js';
import { notices, text, waitForStatus } from './harness/wizard.js';

useBrowser();

const restoreDialog = (page) => page.getByRole('dialog', { name: '恢复原配置' });
const clientSelect = (page) => restoreDialog(page).getByLabel('选择客户端');
const restoreButton = (page) => restoreDialog(page).getByRole('button', { name: '恢复', exact: true });
const dialogError = (page) => restoreDialog(page).locator('.notice-error');
const overwriteBox = (page) => restoreDialog(page).getByRole('checkbox', { name: '同时撤销导入后的配置改动' });

async function openRestore(app) {
  await waitForStatus(app);
  await app.page.locator('.topbar').getByRole('button', { name: '恢复原配置' }).click();
  await restoreDialog(app.page).waitFor();
  await restoreDialog(app.page).getByText('正在检查配置…').waitFor({ state: 'detached' });
}

const dialogButtons = (page) => restoreDialog(page).locator('.dialog-actions button').allInnerTexts();
const recordFiles = (app) => readdirSync(app.path('.tarvox-connect')).filter((name) => name.endsWith('.json')).sort();

test('with nothing to restore, or when the points cannot be read, the dialog says so', async (t) => {
  const app = await openApp(t, {
    beforeLoad: (opened) => opened.override('restore_points', async () => ({ ok: false, error: '' })),
  });
  const { page } = app;
  await openRestore(app);
  assert.equal(await text(dialogError(page)), '暂时无法检查配置，请重试。');
  assert.equal(await restoreButton(page).isDisabled(), true);

  app.overrides.delete('restore_points');
  await restoreDialog(page).getByRole('button', { name: '重新检查' }).click();
  await restoreDialog(page).getByText('暂无可恢复的配置。').waitFor();
  assert.deepEqual(await dialogButtons(page), ['知道了']);
  await restoreDialog(page).getByRole('button', { name: '知道了' }).click();
  await restoreDialog(page).waitFor({ state: 'hidden' });
});

test('the first available client is preselected, restored, and reported to the wizard', async (t) => {
  const app = await openApp(t, { beforeLoad: (opened) => writeRecord(opened.home, 'claude') });
  const { page } = app;
  await openRestore(app);
  assert.equal(await clientSelect(page).inputValue(), 'claude');
  assert.deepEqual(await clientSelect(page).locator('option').allInnerTexts(), ['Claude Code · 终端']);
  assert.equal(await overwriteBox(page).count(), 0);
  await restoreButton(page).click();

  await restoreDialog(page).getByText('已恢复', { exact: true }).waitFor();
  assert.equal(await text(restoreDialog(page).locator('.restore-done p')), '重新打开 Claude Code · 终端 即可生效。');
  assert.deepEqual(await dialogButtons(page), ['完成']);
  assert.equal(existsSync(app.path(CLAUDE_SETTINGS)), false, 'the file the import created is gone');
  assert.deepEqual(recordFiles(app), []);
  assert.equal(readdirSync(app.path('.tarvox-connect/recovery')).length, 1);

  await restoreDialog(page).getByRole('button', { name: '完成' }).click();
  await restoreDialog(page).waitFor({ state: 'hidden' });
  assert.equal(await text(notices(page)), '已恢复 Claude Code 终端版 导入前的配置。');
  assert.equal(await text(page.locator('[data-card-title]')), '选择中转站');
  // The wizard starts afresh: the focus is on its title, not on the button
  // that opened the dialog.
  assert.equal(await page.evaluate(() => document.activeElement.dataset.cardTitle), '');
});

test('files changed after the import need the extra confirmation, which switching clients clears', async (t) => {
  const app = await openApp(t, {
    beforeLoad: (opened) => {
      writeRecord(opened.home, 'claude');
      writeRecord(opened.home, 'codex', { before: 'model = "old"\n', after: 'model = "new"\n' });
      writeText(opened.home, CODEX_CONFIG, 'model = "edited by hand"\n');
    },
  });
  const { page } = app;
  await openRestore(app);
  assert.equal(await clientSelect(page).inputValue(), 'codex', 'the wizard edition codex-desktop chooses the shared Codex record');
  assert.deepEqual(await clientSelect(page).locator('option').allInnerTexts(), ['Claude Code · 终端', 'Codex · 桌面与终端']);
  assert.equal(await restoreButton(page).isDisabled(), true);
  await overwriteBox(page).check();
  assert.equal(await restoreButton(page).isDisabled(), false);

  await clientSelect(page).selectOption('claude');
  assert.equal(await overwriteBox(page).count(), 0);
  assert.equal(await restoreButton(page).isDisabled(), false);
  await clientSelect(page).selectOption('codex');
  assert.equal(await overwriteBox(page).isChecked(), false);
  assert.equal(await restoreButton(page).isDisabled(), true);

  await overwriteBox(page).check();
  await restoreButton(page).click();
  await restoreDialog(page).getByText('已恢复', { exact: true }).waitFor();
  assert.equal(readFileSync(app.path(CODEX_CONFIG), 'utf8'), 'model = "old"\n');
  const [copy] = readdirSync(app.path('.tarvox-connect/recovery'));
  assert.match(copy, /^codex-\d+\.json$/);
  const recovery = JSON.parse(readFileSync(path.join(app.path('.tarvox-connect/recovery'), copy), 'utf8'));
  assert.equal(recovery.files[0].contents, 'model = "edited by hand"\n');
  assert.deepEqual(recordFiles(app), ['claude.backup.json']);
});

test('an interrupted import is undone first; "继续恢复" then offers the backup record', async (t) => {
  const original = '{"theme": "dark"}\n';
  const app = await openApp(t, {
    beforeLoad: (opened) => {
      writeRecord(opened.home, 'claude', { before: original, after: '{"model": "m"}\n' });
      const records = opened.path('.tarvox-connect');
      copyFileSync(path.join(records, 'claude.backup.json'), path.join(records, 'claude.pending.json'));
    },
  });
  const { page } = app;
  await openRestore(app);
  assert.equal(await clientSelect(page).inputValue(), 'claude');
  await restoreDialog(page).getByText('上次导入未完成，将先撤回那次修改。').waitFor();
  await restoreButton(page).click();

  await restoreDialog(page).getByText('已撤回未完成的导入').waitFor();
  assert.equal(await text(restoreDialog(page).locator('.restore-done p')), '还可以继续恢复到最初导入前。');
  assert.deepEqual(await dialogButtons(page), ['继续恢复', '完成']);
  assert.deepEqual(recordFiles(app), ['claude.backup.json']);
  assert.equal(readFileSync(app.path(CLAUDE_SETTINGS), 'utf8'), original);

  await restoreDialog(page).getByRole('button', { name: '继续恢复' }).click();
  await restoreButton(page).waitFor();
  assert.equal(await clientSelect(page).inputValue(), 'claude');
  assert.equal(await restoreDialog(page).getByText('上次导入未完成，将先撤回那次修改。').count(), 0);
  await restoreButton(page).click();
  await restoreDialog(page).getByText('已恢复', { exact: true }).waitFor();
  assert.deepEqual(recordFiles(app), []);
  assert.equal(readFileSync(app.path(CLAUDE_SETTINGS), 'utf8'), original);
});

test('a damaged record shows its error until a recheck finds it gone', async (t) => {
  const app = await openApp(t, { beforeLoad: (opened) => writeText(opened.home, '.tarvox-connect/claude.backup.json', '{') });
  const { page } = app;
  await openRestore(app);
  assert.equal(await clientSelect(page).inputValue(), 'claude');
  assert.equal(await text(dialogError(page)), '备份文件损坏，未修改任何配置。');
  assert.equal(await restoreButton(page).isDisabled(), true);

  rmSync(app.path('.tarvox-connect/claude.backup.json'));
  await restoreDialog(page).getByRole('button', { name: '重新检查' }).click();
  await restoreDialog(page).getByText('暂无可恢复的配置。').waitFor();
});

test('a running restore cannot be closed; failures show the core text or the page fallback', async (t) => {
  const app = await openApp(t, { beforeLoad: (opened) => writeRecord(opened.home, 'claude') });
  const { page } = app;
  await openRestore(app);

  app.override('restore_config', async () => ({ ok: false, error: '' }));
  await restoreButton(page).click();
  assert.equal(await text(dialogError(page)), '恢复未完成，请重新检查后重试。');

  let release;
  const released = new Promise((resolve) => {
    release = resolve;
  });
  app.override('restore_config', async (_args, forward) => {
    await released;
    return forward();
  });
  app.override('app_status', async () => ({ ok: false, error: '无法检查客户端状态。' }));
  await restoreDialog(page).getByRole('button', { name: '重新检查' }).click();
  await restoreButton(page).click();
  await restoreDialog(page).getByRole('button', { name: '正在恢复…' }).waitFor();
  assert.equal(await restoreDialog(page).getByRole('button', { name: '关闭恢复窗口' }).isDisabled(), true);
  assert.equal(await restoreDialog(page).getByRole('button', { name: '取消' }).isDisabled(), true);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  assert.equal(await restoreDialog(page).isVisible(), true);

  release();
  await restoreDialog(page).getByText('已恢复', { exact: true }).waitFor();
  assert.equal(await text(dialogError(page)), '配置已恢复，请重新打开连接器刷新状态。');
  assert.equal(await restoreDialog(page).getByRole('button', { name: '重新检查' }).count(), 0);
  await page.keyboard.press('Escape');
  await restoreDialog(page).waitFor({ state: 'hidden' });
});
