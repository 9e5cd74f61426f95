// One page test's world: a temporary home, the real core in it, a fake
// station, and the page served under its security policy in a fresh browser
// context whose window.tarvox.invoke forwards to the core.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';

import { launchBrowser } from './browser.js';
import { startCore } from './core-process.js';
import { catalogOf, startFakeStation } from './fake-station.js';
import { startStaticServer } from './static-server.js';

export const TEST_KEY = 'sk-test-page-0123456789';
export const STATIONS_KEY = 'tarvox-connect.stations.v1';
export const THEME_KEY = 'tarvox-connect.theme';

const suite = {};

/** Call once per test file: one browser and one page server for all its tests. */
export function useBrowser() {
  before(async () => {
    suite.browser = await launchBrowser();
    suite.server = await startStaticServer();
  });
  after(async () => {
    await suite.browser?.close();
    await suite.server?.close();
  });
}

function exposeBridge(context, app) {
  return Promise.all([
    context.exposeFunction('__tarvoxForward', async (command, args) => {
      app.calls.push(command);
      const override = app.overrides.get(command);
      const forward = () => app.core.call(command, args);
      return override ? override(args, forward) : forward();
    }),
    context.addInitScript(() => {
      window.tarvox = {
        invoke: (command, args) =>
          window.__tarvoxForward(command, args).then((reply) => (reply.ok ? reply.result : Promise.reject(reply.error))),
      };
    }),
  ]);
}

function watchPage(page, app) {
  page.on('pageerror', (error) => app.problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') app.problems.push(`console error: ${message.text()}`);
  });
  page.on('request', (request) => {
    if (!request.url().startsWith(`${suite.server.origin}/`)) app.problems.push(`request outside the page: ${request.url()}`);
  });
}

function storageState(storage) {
  const localStorage = Object.entries(storage).map(([name, value]) => ({ name, value }));
  return { cookies: [], origins: [{ origin: suite.server.origin, localStorage }] };
}

/**
 * Opens the page. Options: storage (initial local storage, or a function of
 * the app giving it), initScript, reducedMotion, catalog (ids or
 * model objects the fake station lists), viewport, colorScheme, forcedColors, beforeLoad
 * (runs with the app before the page is opened, e.g. to seed files).
 */
export async function openApp(t, options = {}) {
  const root = mkdtempSync(path.join(os.tmpdir(), 'tarvox-page-'));
  const app = { root, calls: [], overrides: new Map(), problems: [] };
  app.core = startCore(root);
  app.home = app.core.home;
  app.station = await startFakeStation({ key: TEST_KEY, catalog: catalogOf(options.catalog ?? ['gpt-5', 'claude-sonnet-4-5']) });
  app.context = await suite.browser.newContext({
    viewport: options.viewport ?? { width: 740, height: 800 },
    reducedMotion: options.reducedMotion ?? 'reduce',
    colorScheme: options.colorScheme ?? 'light',
    forcedColors: options.forcedColors ?? 'none',
    storageState: storageState(typeof options.storage === 'function' ? options.storage(app) : (options.storage ?? {})),
  });
  await exposeBridge(app.context, app);
  if (options.initScript) await app.context.addInitScript(options.initScript);
  app.page = await app.context.newPage();
  watchPage(app.page, app);
  app.file = (relative) => readFile(path.join(app.home, relative), 'utf8');
  app.path = (relative) => path.join(app.home, relative);
  app.override = (command, handler) => app.overrides.set(command, handler);
  app.reload = () => app.page.reload();

  t.after(async () => {
    await app.context.close();
    await app.station.close();
    const exitCode = await app.core.stop();
    rmSync(root, { recursive: true, force: true });
    assert.deepEqual(app.problems, [], 'the page reported errors or left its origin');
    const ending = app.core.ending();
    assert.deepEqual(app.core.unreadableLines(), [], `the core wrote reply lines that are not JSON (${ending})`);
    assert.equal(exitCode, 0, `the core ended with a failure at the end of its input (${ending})`);
    assert.ok(app.core.stderr() === '', 'the core wrote to standard error');
  });

  await options.beforeLoad?.(app);
  await app.page.goto(`${suite.server.origin}/`);
  return app;
}
