// Page actions and reads shared by the scenarios, named as a user sees them.

import { STATIONS_KEY, TEST_KEY } from './app.js';

export const stepButton = (page, name) => page.getByRole('navigation', { name: '配置步骤' }).getByRole('button', { name });
export const cardTitle = (page) => page.locator('[data-card-title]');
export const notices = (page) => page.locator('.card .notice');

/** What the core says when a Codex station has no Responses protocol. */
export const NO_RESPONSES =
  '此地址没有提供 OpenAI Responses 接口（/responses），Codex 无法通过它工作。请检查 API 基础地址，并确认中转站支持 Responses 接口。';

export const modelCheckbox = (page, id) => page.getByRole('checkbox', { name: `导入 ${id}`, exact: true });

/** Local storage holding one custom station for the fake station, selected. */
export function storageWithStation(app, name = '本机站') {
  return { [STATIONS_KEY]: stationDocument([{ id: 'custom-local', name, baseUrl: app.station.baseUrl }]) };
}

export function stationDocument(custom, selected = 'tarvox') {
  return JSON.stringify({ version: 1, selected, custom });
}

export async function stationNames(page) {
  return page.getByRole('radiogroup', { name: '选择中转站（单选）' }).locator('.station-name').evaluateAll((nodes) =>
    nodes.map((node) => node.firstChild.textContent),
  );
}

export async function chooseStation(page, name) {
  await page.locator('.station-choice', { hasText: name }).click();
}

export async function chooseEdition(page, productName, editionLabel) {
  await page.locator('.product-card', { hasText: productName }).click();
  await page.locator('.edition-row', { hasText: editionLabel }).first().click();
}

/** From step 1 with the station already selected: to step 4 with the catalog. */
export async function discoverModels(page, { productName = 'Codex', editionLabel = '桌面版', key = TEST_KEY } = {}) {
  await page.getByRole('button', { name: '下一步' }).click();
  await chooseEdition(page, productName, editionLabel);
  await page.getByRole('button', { name: '下一步' }).click();
  await page.getByLabel('API Key').fill(key);
  await page.getByRole('button', { name: '获取可用模型' }).click();
  await page.getByRole('group', { name: '勾选要导入的模型' }).waitFor();
}

/** Presses the import button and waits for the result view, or fails with the page's notice. */
export async function importSelection(page, editionName) {
  await page.getByRole('button', { name: `导入 ${editionName}` }).click();
  await page.locator('.result, .card .notice-error').first().waitFor();
  if ((await page.locator('.result').count()) === 0) {
    throw new Error(`the import failed: ${await page.locator('.card .notice-error').first().innerText()}`);
  }
}

export async function tickedModels(page) {
  return page
    .getByRole('group', { name: '勾选要导入的模型' })
    .getByRole('checkbox', { checked: true })
    .evaluateAll((boxes) => boxes.map((box) => box.getAttribute('aria-label').replace(/^导入 /, '')));
}

/** The text as laid out (block and flex items apart), white space collapsed. */
export async function text(locator) {
  return (await locator.innerText()).replace(/\s+/g, ' ').trim();
}

/** Waits until the app has loaded its status (the page's first command). */
export async function waitForStatus(app) {
  await app.page.waitForFunction(() => document.querySelector('#app .card') !== null);
  await waitUntil(() => app.calls.includes('app_status'));
}

/** Polls the test's own side (the core, the fake station) until the condition holds. */
export async function waitUntil(condition, timeout = 10_000) {
  const start = Date.now();
  while (!(await condition())) {
    if (Date.now() - start > timeout) throw new Error('condition not reached in time');
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}
