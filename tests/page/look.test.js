// Theme, reduced motion, the About dialog, narrow windows, and screenshots of
// the main screens for a person to look at (build/page-screenshots/).

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { THEME_KEY, openApp, useBrowser } from './harness/app.js';
import { chooseStation, discoverModels, importSelection, modelCheckbox, storageWithStation, text, waitForStatus } from './harness/wizard.js';

useBrowser();

const SCREENSHOTS = fileURLToPath(new URL('../../build/page-screenshots/', import.meta.url));
mkdirSync(SCREENSHOTS, { recursive: true });
async function shoot(page, name) {
  await page.mouse.move(0, 0);
  await page.screenshot({ path: `${SCREENSHOTS}${name}.png`, fullPage: true });
}

const themeOf = (page) => page.evaluate(() => document.documentElement.dataset.theme);

test('the theme follows the stored value and every change is stored', async (t) => {
  const app = await openApp(t, { storage: { [THEME_KEY]: 'Dark' } });
  const { page } = app;
  await waitForStatus(app);
  assert.equal(await themeOf(page), 'light', 'only exactly "dark" is dark');
  const toggle = page.getByRole('button', { name: '切换深色外观' });
  assert.equal(await toggle.getAttribute('title'), '深色外观');
  await toggle.click();
  assert.equal(await themeOf(page), 'dark');
  assert.equal(await page.getByRole('button', { name: '切换浅色外观' }).getAttribute('title'), '浅色外观');
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(16, 17, 21)');

  await page.reload();
  await waitForStatus(app);
  assert.equal(await themeOf(page), 'dark');
  await page.getByRole('button', { name: '切换浅色外观' }).click();
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), THEME_KEY), 'light');
});

test('the About dialog and the footer show the page version', async (t) => {
  const app = await openApp(t);
  const { page } = app;
  await waitForStatus(app);
  assert.equal(await page.getByRole('button', { name: 'v0.1.0 · 关于' }).isVisible(), true);
  await page.getByRole('button', { name: 'v0.1.0 · 关于' }).click();
  const about = page.getByRole('dialog', { name: 'Tarvox Connect' });
  assert.equal(await text(about.locator('.about-version')), 'v0.1.0 · 本地 API 配置器');
  await page.keyboard.press('Escape');
  await about.waitFor({ state: 'hidden' });
  await page.getByRole('button', { name: 'v0.1.0 · 关于' }).click();
  await about.getByRole('button', { name: '知道了' }).click();
  await about.waitFor({ state: 'hidden' });
});

test('motion stops when reduced motion is requested', async (t) => {
  for (const [reducedMotion, expected] of [['no-preference', '0.15s'], ['reduce', '0s']]) {
    const app = await openApp(t, { reducedMotion });
    await waitForStatus(app);
    const duration = await app.page.locator('.btn-primary').first().evaluate((node) => getComputedStyle(node).transitionDuration.split(',')[0]);
    assert.equal(duration, expected, reducedMotion);
  }
});

test('stepper items that cannot be chosen yet look dimmed', async (t) => {
  const app = await openApp(t);
  const { page } = app;
  await waitForStatus(app);
  await page.getByRole('button', { name: '下一步' }).click();
  const opacity = (name) =>
    page.getByRole('navigation', { name: '配置步骤' }).getByRole('button', { name }).evaluate((button) => Number(getComputedStyle(button).opacity));
  assert.deepEqual(
    [await opacity('中转站'), await opacity('客户端'), (await opacity('API 密钥')) < 1, (await opacity('选择模型')) < 1],
    [1, 1, true, true],
  );
});

async function pageWidth(page) {
  return page.evaluate(() => document.documentElement.scrollWidth);
}

test('screens at 740 × 800 in both themes and at 340 px wide', async (t) => {
  const app = await openApp(t, {
    storage: storageWithStation,
    catalog: [{ id: 'gpt-5', name: 'GPT-5' }, 'gpt-5-mini', 'gpt-5-codex', 'o4-mini', 'claude-sonnet-4-5', 'deepseek-v3.1'],
  });
  const { page } = app;
  await waitForStatus(app);
  await shoot(page, 'light-740-stations');
  await page.getByRole('button', { name: '切换深色外观' }).click();
  await shoot(page, 'dark-740-stations');
  await page.getByRole('button', { name: '切换浅色外观' }).click();

  await chooseStation(page, '本机站');
  await page.getByRole('button', { name: '下一步' }).click();
  await shoot(page, 'light-740-client');
  await page.getByRole('button', { name: '下一步' }).click();
  await page.getByLabel('API Key').fill('sk-test-screenshot');
  await shoot(page, 'light-740-key');
  await page.getByRole('button', { name: '上一步' }).click();
  await page.getByRole('button', { name: '上一步' }).click();
  await discoverModels(page);
  await modelCheckbox(page, 'gpt-5').check();
  await modelCheckbox(page, 'gpt-5-codex').check();
  await shoot(page, 'light-740-models');
  await page.getByRole('button', { name: '切换深色外观' }).click();
  await shoot(page, 'dark-740-models');

  await importSelection(page, 'Codex 桌面版');
  await shoot(page, 'dark-740-result');
  await page.getByRole('button', { name: '切换浅色外观' }).click();
  await shoot(page, 'light-740-result');

  await page.locator('.topbar').getByRole('button', { name: '恢复原配置' }).click();
  await page.getByRole('dialog', { name: '恢复原配置' }).getByRole('button', { name: '恢复', exact: true }).waitFor();
  await shoot(page, 'light-740-restore-dialog');
  await page.keyboard.press('Escape');

  await page.setViewportSize({ width: 340, height: 800 });
  await page.getByRole('button', { name: '配置另一个客户端' }).click();
  await shoot(page, 'light-340-stations');
  assert.equal(await pageWidth(page), 340, 'nothing sticks out at 340 px');
  await chooseStation(page, '本机站');
  await discoverModels(page);
  await modelCheckbox(page, 'gpt-5').check();
  await shoot(page, 'light-340-models');
  assert.equal(await pageWidth(page), 340, 'nothing sticks out at 340 px');
  await importSelection(page, 'Codex 桌面版');
  await shoot(page, 'light-340-result');
  assert.equal(await pageWidth(page), 340, 'nothing sticks out at 340 px');
  await page.getByRole('button', { name: '配置另一个客户端' }).click();
  await page.getByRole('button', { name: '编辑 本机站' }).click();
  await shoot(page, 'light-340-station-dialog');
});
