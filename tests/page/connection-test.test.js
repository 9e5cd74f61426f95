// The connection test on the model step (for the chosen default) and on the
// result view, against the real core and a station on 127.0.0.1.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { liveTexts, waitForAnnouncement } from './harness/access.js';
import { TEST_KEY, openApp, useBrowser } from './harness/app.js';
import {
  NO_RESPONSES,
  chooseStation,
  discoverModels,
  importSelection,
  modelCheckbox,
  storageWithStation,
  text,
  waitForStatus,
  waitUntil,
} from './harness/wizard.js';

useBrowser();

const NOTE = '将发送一次简短的请求，中转站可能会计入用量。';
const BUSY = '正在处理另一个操作，请稍候。';

async function openAtModels(t, edition) {
  const app = await openApp(t, { storage: storageWithStation, catalog: ['claude-sonnet-4-5', 'gpt-5'] });
  await waitForStatus(app);
  await chooseStation(app.page, '本机站');
  await discoverModels(app.page, edition);
  return app;
}

const testButton = (page) => page.getByRole('button', { name: '测试连接' });
const answer = (page) => page.locator('.connection-answer');
const posts = (app) => app.station.requests.filter((request) => request.method === 'POST');

test('the model step tests the chosen default model in the client protocol', async (t) => {
  const app = await openAtModels(t, { productName: 'Claude', editionLabel: '终端版' });
  const { page } = app;
  const button = testButton(page);
  assert.equal(await button.isDisabled(), true, 'no default model yet');
  assert.equal(await button.getAttribute('aria-describedby'), 'connection-test-note');
  assert.equal(await text(page.locator('#connection-test-note')), NOTE);

  await modelCheckbox(page, 'claude-sonnet-4-5').check();
  // A double click sends one request: the first disables the button.
  await button.dblclick();
  await answer(page).waitFor();
  assert.match(await text(answer(page)), /^中转站已用 claude-sonnet-4-5 回答（首段文字 \d+ 毫秒）。$/);
  assert.deepEqual(
    posts(app).map((request) => [request.path, request.query, request.authorised]),
    [['/v1/messages', '?beta=true', true]],
  );

  // Another default makes the answer stale.
  await modelCheckbox(page, 'gpt-5').check();
  await page.getByRole('button', { name: '将 gpt-5 设为默认模型' }).click();
  assert.equal(await answer(page).count(), 0);
});

test('the answer names the cause, and the result view tests the written configuration', async (t) => {
  const app = await openAtModels(t, { productName: 'Codex', editionLabel: '终端版' });
  const { page } = app;
  app.station.offers['/v1/responses'] = false;
  await modelCheckbox(page, 'gpt-5').check();
  await testButton(page).focus();
  await page.keyboard.press('Enter');
  await answer(page).waitFor();
  assert.equal(await text(answer(page)), NO_RESPONSES);
  assert.equal(await page.locator('.connection-answer.is-error').count(), 1);

  delete app.station.offers['/v1/responses'];
  await importSelection(page, 'Codex 终端版');
  assert.equal(await answer(page).count(), 0, 'the result view starts without an answer');
  await testButton(page).click();
  await answer(page).waitFor();
  assert.match(await text(answer(page)), /^中转站已用 gpt-5 回答（首段文字 \d+ 毫秒）。$/);
  assert.equal(posts(app).at(-1).path, '/v1/responses');
});

test('the button waits while the test runs, and a refusal of the core shows in place', async (t) => {
  const app = await openAtModels(t, { productName: 'Claude', editionLabel: '终端版' });
  const { page } = app;
  let release;
  const held = new Promise((resolve) => (release = resolve));
  app.overrides.set('test_connection', async () => {
    await held;
    return { ok: false, error: '正在处理另一个操作，请稍候。' };
  });
  await modelCheckbox(page, 'claude-sonnet-4-5').check();
  await testButton(page).click();
  // By role: the polite live region holds the same words.
  const busy = page.getByRole('button', { name: '正在测试…' });
  await busy.waitFor();
  assert.equal(await busy.isDisabled(), true);
  assert.equal(await page.getByRole('button', { name: '导入 Claude Code 终端版' }).isDisabled(), true);
  await waitForAnnouncement(page, 'polite', '正在测试…');
  release();
  await answer(page).waitFor();
  assert.equal(await text(answer(page)), BUSY);
  assert.equal(await testButton(page).isDisabled(), false);
  // Heard once, through the assertive region alone: the answer itself is no live region.
  await waitForAnnouncement(page, 'assertive', BUSY);
  assert.deepEqual(await liveTexts(page), [BUSY]);
  assert.equal(await page.locator('.connection-test [role], .connection-test [aria-live]').count(), 0);
});

test('while the core runs a discovery, the test shows the core\'s busy message', async (t) => {
  const app = await openAtModels(t, { productName: 'Claude', editionLabel: '终端版' });
  const { page, station } = app;
  await modelCheckbox(page, 'claude-sonnet-4-5').check();
  let release;
  station.catalogHeld = new Promise((resolve) => (release = resolve));
  const catalogAsked = () => station.requests.filter((request) => request.path === '/v1/models').length;
  const asked = catalogAsked();
  const input = { client: 'claude', baseUrl: station.baseUrl, apiKey: TEST_KEY };
  const discovery = app.core.call('discover_models', { input });
  await waitUntil(() => catalogAsked() > asked);

  await testButton(page).click();
  await answer(page).waitFor();
  assert.equal(await text(answer(page)), BUSY);
  assert.equal(posts(app).length, 0, 'nothing was sent to the station');
  release();
  assert.equal((await discovery).ok, true);
});
