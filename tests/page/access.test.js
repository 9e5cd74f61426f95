// Everyone can use the page: axe-core on every view in both themes and both
// window sizes, keyboard focus that stays in sight, the page at 200 % zoom,
// forced colours (Windows contrast themes), and what screen readers are told
// after an action has run.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { THEME_KEY, openApp, useBrowser } from './harness/app.js';
import {
  axeViolations,
  colourVariables,
  contrast,
  controlsWithoutEdge,
  focusOutOfSight,
  iconVisible,
  liveTexts,
  look,
  waitForAnnouncement,
} from './harness/access.js';
import { writeRecord } from './harness/records.js';
import {
  NO_RESPONSES,
  chooseStation,
  discoverModels,
  importSelection,
  modelCheckbox,
  stepButton,
  storageWithStation,
  waitForStatus,
} from './harness/wizard.js';

useBrowser();

const CATALOG = [{ id: 'gpt-5', name: 'GPT-5' }, 'gpt-5-mini', 'gpt-5-codex', 'claude-sonnet-4-5'];
const SIZES = {
  default: { width: 740, height: 800 },
  minimum: { width: 380, height: 620 },
  // The default window at 200 % zoom lays the page out in half as many pixels.
  zoomed: { width: 370, height: 400 },
};

const restoreDialog = (page) => page.getByRole('dialog', { name: '恢复原配置' });

/** Runs the connection test, with or without the station's Responses protocol, and waits for its answer. */
async function testConnection(app, { answers = true } = {}) {
  const { page, station } = app;
  if (!answers) station.offers['/v1/responses'] = false;
  await page.getByRole('button', { name: '测试连接' }).click();
  const answer = page.locator(`.connection-answer.${answers ? 'is-ok' : 'is-error'}`);
  await answer.waitFor();
  delete station.offers['/v1/responses'];
  return (await answer.innerText()).trim();
}

// Every view a user can reach, in an order one walk can visit them; each entry
// leads from the view before it (given the page and the app).
const VIEWS = [
  { name: 'stations', enter: () => {} },
  {
    name: 'station dialog with an error',
    enter: async (page) => {
      await page.getByRole('button', { name: /添加其他中转站/ }).click();
      await page.getByRole('button', { name: '保存并选择' }).click();
      await page.getByRole('dialog').getByRole('alert').waitFor();
    },
  },
  {
    name: 'client',
    enter: async (page) => {
      await page.keyboard.press('Escape');
      await chooseStation(page, '本机站');
      await page.getByRole('button', { name: '下一步' }).click();
    },
  },
  {
    name: 'key with an error notice',
    enter: async (page) => {
      await page.getByRole('button', { name: '下一步' }).click();
      await page.getByLabel('API Key').fill('sk-wrong-key');
      await page.getByRole('button', { name: '获取可用模型' }).click();
      await page.locator('.card .notice-error').waitFor();
    },
  },
  {
    name: 'models',
    enter: async (page) => {
      await page.getByRole('button', { name: '上一步' }).click();
      await page.getByRole('button', { name: '上一步' }).click();
      await discoverModels(page);
      await modelCheckbox(page, 'gpt-5').check();
      await modelCheckbox(page, 'gpt-5-codex').check();
    },
  },
  {
    name: 'models after a connection test',
    enter: (page, app) => testConnection(app),
  },
  {
    name: 'models with no match',
    enter: async (page) => {
      await page.getByLabel('搜索模型').fill('zzz');
      await page.getByText('没有找到匹配的模型').waitFor();
    },
  },
  {
    name: 'result',
    enter: async (page) => {
      await page.getByRole('button', { name: '清空搜索' }).click();
      await importSelection(page, 'Codex 桌面版');
    },
  },
  {
    name: 'result after a failed connection test',
    enter: (page, app) => testConnection(app, { answers: false }),
  },
  {
    name: 'result after a connection test',
    enter: (page, app) => testConnection(app),
  },
  {
    name: 'restore dialog',
    enter: async (page) => {
      await page.locator('.topbar').getByRole('button', { name: '恢复原配置' }).click();
      await restoreDialog(page).getByRole('button', { name: '恢复', exact: true }).waitFor();
    },
  },
  {
    name: 'restore done',
    enter: async (page) => {
      await restoreDialog(page).getByRole('button', { name: '恢复', exact: true }).click();
      await restoreDialog(page).getByText('已恢复', { exact: true }).waitFor();
    },
  },
  {
    name: 'stations after a restore',
    enter: async (page) => {
      await restoreDialog(page).getByRole('button', { name: '完成' }).click();
      await restoreDialog(page).waitFor({ state: 'hidden' });
    },
  },
  {
    name: 'about dialog',
    enter: async (page) => {
      await page.getByRole('button', { name: 'v0.1.0 · 关于' }).click();
      await page.getByRole('dialog', { name: 'Tarvox Connect' }).waitFor();
    },
  },
];

async function openWalk(t, theme) {
  const app = await openApp(t, {
    storage: (opened) => ({ ...storageWithStation(opened), [THEME_KEY]: theme }),
    catalog: CATALOG,
    viewport: SIZES.default,
  });
  await waitForStatus(app);
  return app;
}

// At 200 % zoom nothing may need a sideways scroll, and an open dialog fits the window.
async function zoomProblems(page) {
  return page.evaluate(() => {
    const problems = [];
    if (document.documentElement.scrollWidth > window.innerWidth) problems.push(`page ${document.documentElement.scrollWidth} px wide`);
    const dialog = document.querySelector('dialog[open]');
    if (dialog) {
      const box = dialog.getBoundingClientRect();
      if (box.left < 0 || box.top < 0 || box.right > window.innerWidth || box.bottom > window.innerHeight) problems.push('the dialog reaches out of the window');
      if (dialog.scrollWidth > dialog.clientWidth) problems.push('the dialog scrolls sideways');
    }
    return problems;
  });
}

async function checkView(page, theme, view, findings) {
  for (const [size, viewport] of Object.entries(SIZES)) {
    await page.setViewportSize(viewport);
    const where = `${view.name}, ${theme}, ${size}`;
    if (size === 'zoomed') {
      for (const problem of await zoomProblems(page)) findings.layout.push(`${where}: ${problem}`);
      continue;
    }
    for (const { id, impact, targets } of await axeViolations(page)) {
      const list = impact === 'critical' || impact === 'serious' ? findings.blocking : findings.other;
      list.push(`${where}: ${id} (${impact}) ${targets.join(' | ')}`);
    }
    if (size === 'minimum' && theme === 'light') {
      for (const hidden of await focusOutOfSight(page)) findings.focus.push(`${where}: ${hidden}`);
    }
  }
  await page.setViewportSize(SIZES.default);
}

test('every view passes axe-core in both themes and sizes, keeps the focus in sight and takes 200 % zoom', async (t) => {
  const findings = { blocking: [], other: [], focus: [], layout: [] };
  for (const theme of ['light', 'dark']) {
    const app = await openWalk(t, theme);
    const { page } = app;
    for (const view of VIEWS) {
      await view.enter(page, app);
      await checkView(page, theme, view, findings);
    }
  }
  for (const finding of findings.other) t.diagnostic(`moderate or minor: ${finding}`);
  assert.deepEqual(findings.blocking, [], 'critical or serious axe-core findings');
  assert.deepEqual(findings.other, [], 'moderate or minor axe-core findings');
  assert.deepEqual(findings.focus, [], 'focused elements out of sight at 380 × 620');
  assert.deepEqual(findings.layout, [], 'the page at 200 % zoom');
});

// What axe-core does not measure: the edges of controls and the focus ring
// against what they sit on (3:1), and text on every fill it is drawn on (4.5:1).
const CONTRAST_PAIRS = [
  ['muted', 'surface', 4.5],
  ['muted', 'bg', 4.5],
  ['muted', 'subtle', 4.5],
  ['muted', 'soft', 4.5],
  ['dim', 'surface', 4.5],
  ['teal', 'teal-soft', 4.5],
  ['danger', 'danger-soft', 4.5],
  ['edge', 'surface', 3],
  ['edge', 'subtle', 3],
  ['accent', 'surface', 3],
  ['accent', 'soft', 3],
  ['accent', 'bg', 3],
];

test('text, control edges and focus rings keep their contrast in both themes', async (t) => {
  const app = await openApp(t);
  const { page } = app;
  await waitForStatus(app);
  const names = [...new Set(CONTRAST_PAIRS.flatMap(([ink, fill]) => [ink, fill]))];
  const short = [];
  for (const theme of ['light', 'dark']) {
    if (theme === 'dark') await page.getByRole('button', { name: '切换深色外观' }).click();
    const colours = await colourVariables(page, names);
    for (const [ink, fill, needed] of CONTRAST_PAIRS) {
      const ratio = contrast(colours[ink], colours[fill]);
      if (ratio < needed) short.push(`${theme}: --${ink} on --${fill} ${ratio.toFixed(2)}:1, needs ${needed}:1`);
    }
  }
  assert.deepEqual(short, []);
});

// A state is visible under forced colours when the element looks different
// from its neighbour in the other state.
async function assertStatesDiffer(selected, unselected, what) {
  assert.notDeepEqual(await look(selected), await look(unselected), `${what}: selected and unselected look the same`);
}

test('under forced colours the selected states, check marks and the focus ring stay visible', async (t) => {
  const app = await openApp(t, { storage: storageWithStation, catalog: CATALOG, forcedColors: 'active' });
  const { page } = app;
  await waitForStatus(app);
  assert.equal(await page.evaluate(() => matchMedia('(forced-colors: active)').matches), true);

  const edgesMissing = [];
  const noteMissingEdges = async (where) => edgesMissing.push(...(await controlsWithoutEdge(page)).map((name) => `${where}: ${name}`));
  await noteMissingEdges('stations');
  await page.getByRole('button', { name: /添加其他中转站/ }).click();
  await noteMissingEdges('station dialog');
  await page.keyboard.press('Escape');

  const stationRow = (name) => page.locator('.station-row', { hasText: name });
  await assertStatesDiffer(stationRow('Tarvox'), stationRow('本机站'), 'station rows');
  await assertStatesDiffer(stationRow('Tarvox').locator('.radio-mark'), stationRow('本机站').locator('.radio-mark'), 'station radio marks');

  await chooseStation(page, '本机站');
  await page.getByRole('button', { name: '下一步' }).click();
  await assertStatesDiffer(page.locator('.product-card', { hasText: 'Codex' }), page.locator('.product-card', { hasText: 'Claude' }), 'product cards');
  const editions = page.locator('.edition-row');
  await assertStatesDiffer(editions.nth(0), editions.nth(1), 'edition rows');
  assert.equal(await iconVisible(editions.nth(0).locator('.edition-check svg')), true, 'the chosen edition\'s check mark');
  await noteMissingEdges('client');
  const circle = (name) => stepButton(page, name).locator('.step-circle');
  await assertStatesDiffer(circle('客户端'), circle('API 密钥'), 'the current step');
  assert.equal(await iconVisible(circle('中转站').locator('svg')), true, 'a done step\'s check mark');

  await page.getByRole('button', { name: '上一步' }).click();
  await discoverModels(page);
  await modelCheckbox(page, 'gpt-5').check();
  await modelCheckbox(page, 'gpt-5-codex').check();
  await noteMissingEdges('models');
  assert.deepEqual(edgesMissing, [], 'controls without an edge under forced colours');
  await assertStatesDiffer(
    page.getByRole('button', { name: '将 gpt-5 设为默认模型' }),
    page.getByRole('button', { name: '将 gpt-5-codex 设为默认模型' }),
    'the default model',
  );

  // The connection test's answer keeps an edge where its tint was, and its mark.
  for (const answers of [true, false]) {
    await testConnection(app, { answers });
    const answer = page.locator('.connection-answer');
    assert.doesNotMatch((await look(answer)).edge, /^0px|none/, 'the answer\'s edge');
    assert.equal(await iconVisible(answer.locator('svg')), true, `the answer's ${answers ? 'check' : 'alert'} mark`);
  }

  // The focus ring of a button, and of the search field, against the same control unfocused.
  const back = page.getByRole('button', { name: '上一步' });
  const unfocused = await look(back);
  await back.focus();
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  const focused = await look(back);
  assert.notEqual(focused.outline, 'none', 'a focused button shows its ring');
  assert.notDeepEqual(focused, unfocused);
  const search = page.locator('.search-field');
  const searchUnfocused = await look(search);
  await search.locator('input').focus();
  assert.notEqual((await look(search)).outline, 'none', 'the focused search field shows its ring');
  assert.notDeepEqual(await look(search), searchUnfocused);
});

test('discovery, import, the connection test, restore and errors are announced once each', async (t) => {
  const app = await openApp(t, { storage: storageWithStation, catalog: CATALOG });
  const { page } = app;
  await waitForStatus(app);
  await chooseStation(page, '本机站');

  // An error, twice in a row: heard each time, held once.
  await page.getByRole('button', { name: '下一步' }).click();
  await page.getByRole('button', { name: '下一步' }).click();
  await page.getByLabel('API Key').fill('sk-wrong-key');
  for (let attempt = 0; attempt < 2; attempt += 1) {
    await page.getByRole('button', { name: '获取可用模型' }).click();
    await waitForAnnouncement(page, 'assertive', '密钥未通过验证，请检查是否复制完整。');
    assert.deepEqual(await liveTexts(page), ['密钥未通过验证，请检查是否复制完整。']);
  }
  assert.equal(await page.locator('.card .notice-error').getAttribute('role'), null, 'the notice is not announced a second time');

  await page.getByRole('button', { name: '上一步' }).click();
  await page.getByRole('button', { name: '上一步' }).click();
  await discoverModels(page);
  await waitForAnnouncement(page, 'polite', '4 个模型');
  assert.deepEqual(await liveTexts(page), ['4 个模型']);

  await modelCheckbox(page, 'gpt-5').check();
  await importSelection(page, 'Codex 桌面版');
  await waitForAnnouncement(page, 'polite', 'Codex 桌面版 · 已保存中转站和所选模型');
  assert.deepEqual(await liveTexts(page), ['Codex 桌面版 · 已保存中转站和所选模型']);

  // The connection test: its answer politely, its failure at once; the
  // answer on the page is no live region of its own.
  const answered = await testConnection(app);
  await waitForAnnouncement(page, 'polite', answered);
  assert.deepEqual(await liveTexts(page), [answered]);
  await testConnection(app, { answers: false });
  await waitForAnnouncement(page, 'assertive', NO_RESPONSES);
  assert.deepEqual(await liveTexts(page), [NO_RESPONSES]);

  await page.locator('.topbar').getByRole('button', { name: '恢复原配置' }).click();
  await restoreDialog(page).getByRole('button', { name: '恢复', exact: true }).click();
  await waitForAnnouncement(page, 'polite', '已恢复 Codex 桌面版 导入前的配置。');
  assert.deepEqual(await liveTexts(page), ['已恢复 Codex 桌面版 导入前的配置。']);
});

test('a failed restore is announced in the dialog, where the reader is', async (t) => {
  const app = await openApp(t, { beforeLoad: (opened) => writeRecord(opened.home, 'claude') });
  const { page } = app;
  await waitForStatus(app);
  app.override('restore_config', async () => ({ ok: false, error: '' }));
  await page.locator('.topbar').getByRole('button', { name: '恢复原配置' }).click();
  await restoreDialog(page).getByRole('button', { name: '恢复', exact: true }).click();
  await waitForAnnouncement(page, 'assertive', '恢复未完成，请重新检查后重试。');
  assert.deepEqual(await restoreDialog(page).locator('[data-live]').allTextContents(), ['', '恢复未完成，请重新检查后重试。']);
  assert.deepEqual(await liveTexts(page), ['恢复未完成，请重新检查后重试。']);
});
