// The Windows window's injected bridge script (src/shell/windows/invoke_bridge.js)
// in Chromium, with a stand-in for WebView2's window.chrome.webview: requests
// go out as the bridge protocol's JSON text, and each reply settles the
// promise of its own id only, in whatever order replies come; errors reject
// with the message as it is; replies for no waiting id change nothing.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, test } from 'node:test';

import { launchBrowser } from './harness/browser.js';

const BRIDGE_SCRIPT = new URL('../../src/shell/windows/invoke_bridge.js', import.meta.url);

// WebView2's object as the page sees it: postMessage sends to the host (kept
// here), and the host's messages arrive as 'message' events carrying `data`.
function standInWebView() {
  const channel = new EventTarget();
  window.__posted = [];
  window.__settled = [];
  channel.postMessage = (message) => window.__posted.push(message);
  window.__deliver = (data) => channel.dispatchEvent(new MessageEvent('message', { data }));
  window.chrome = { webview: channel };
}

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

async function openBridge(t) {
  const context = await browser.newContext();
  t.after(() => context.close());
  await context.addInitScript(standInWebView);
  await context.addInitScript({ content: await readFile(BRIDGE_SCRIPT, 'utf8') });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  t.after(() => assert.deepEqual(errors, []));
  await page.goto('about:blank');
  return page;
}

// Starts invoke(command, args) under `name`; its outcome lands in __settled.
function start(page, name, command, args) {
  return page.evaluate(
    ([label, cmd, commandArgs]) => {
      const call = commandArgs === undefined ? window.tarvox.invoke(cmd) : window.tarvox.invoke(cmd, commandArgs);
      call.then(
        (value) => window.__settled.push([label, 'resolved', value]),
        (error) => window.__settled.push([label, 'rejected', error]),
      );
    },
    [name, command, args],
  );
}

// Delivers the host's messages, then lets every settled promise run its callbacks.
async function deliver(page, ...messages) {
  await page.evaluate(async (texts) => {
    for (const text of texts) window.__deliver(text);
    await new Promise((resolve) => setTimeout(resolve, 0));
  }, messages);
  return page.evaluate(() => window.__settled.splice(0));
}

const reply = (id, fields) => JSON.stringify({ id, ...fields });

test('requests go out as the bridge protocol text, one id each', async (t) => {
  const page = await openBridge(t);
  await start(page, 'status', 'app_status');
  await start(page, 'discover', 'discover_models', { input: { client: 'claude' } });
  const posted = await page.evaluate(() => window.__posted);
  assert.equal(posted.length, 2);
  for (const message of posted) assert.equal(typeof message, 'string');
  assert.deepEqual(posted.map((message) => JSON.parse(message)), [
    { id: 1, cmd: 'app_status', args: {} },
    { id: 2, cmd: 'discover_models', args: { input: { client: 'claude' } } },
  ]);
  assert.equal(await page.evaluate(() => Object.isFrozen(window.tarvox)), true);
  assert.equal(
    await page.evaluate(() => {
      window.tarvox = null;
      return typeof window.tarvox.invoke;
    }),
    'function',
    'the page cannot replace the bridge',
  );
});

test('replies out of order settle their own promises', async (t) => {
  const page = await openBridge(t);
  await start(page, 'first', 'app_status');
  await start(page, 'second', 'restore_points');
  await start(page, 'third', 'discover_models', { input: {} });
  assert.deepEqual(await deliver(page, reply(3, { ok: true, result: { models: [] } })), [
    ['third', 'resolved', { models: [] }],
  ]);
  assert.deepEqual(await deliver(page, reply(1, { ok: true, result: 'A' }), reply(2, { ok: true, result: null })), [
    ['first', 'resolved', 'A'],
    ['second', 'resolved', null],
  ]);
});

test('an error rejects with the message as it is', async (t) => {
  const page = await openBridge(t);
  await start(page, 'import', 'import_config', { input: {} });
  await start(page, 'status', 'app_status');
  assert.deepEqual(await deliver(page, reply(1, { ok: false, error: '请先获取可用模型。' })), [
    ['import', 'rejected', '请先获取可用模型。'],
  ]);
  assert.deepEqual(await deliver(page, reply(2, { ok: true, result: { sandbox: false } })), [
    ['status', 'resolved', { sandbox: false }],
  ]);
});

test('replies for no waiting id, and what is not a reply, settle nothing', async (t) => {
  const page = await openBridge(t);
  await start(page, 'waiting', 'app_status');
  const strays = [
    reply(99, { ok: true, result: 'stray' }),
    reply(null, { ok: false, error: 'refused' }),
    reply('1', { ok: true, result: 'id as text' }),
    'not json',
    JSON.stringify([1]),
    JSON.stringify(null),
    '1',
  ];
  assert.deepEqual(await deliver(page, ...strays), []);
  assert.deepEqual(await deliver(page, reply(1, { ok: true, result: 'mine' })), [['waiting', 'resolved', 'mine']]);
  // A second reply for a settled id changes nothing.
  assert.deepEqual(await deliver(page, reply(1, { ok: false, error: 'late' })), []);
});
