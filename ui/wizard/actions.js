// What each user event does to the page state, and the commands it calls.

import { failureText, invoke } from '../lib/bridge.js';
import { editionOfStorageId, editionsOf } from '../lib/catalog.js';
import { afterPaint } from '../lib/dom.js';
import { announce, announceError } from '../lib/live-region.js';
import { applySelectionRule } from '../lib/models.js';
import {
  DEFAULT_STATION,
  findCustomStation,
  storeStationList,
  validateStationDraft,
  withSavedStation,
  withoutStation,
} from '../lib/registry.js';
import { saveTheme } from '../lib/theme.js';
import { createRestoreActions } from './restore-actions.js';
import { connectionAnswerText, importSavedText, modelCountText, restoredText, testingText } from './sentences.js';
import { currentStation, importBlocked, modelView } from './state.js';

const WIZARD_TEXTS = {
  statusFailed: '无法读取客户端状态，请重新打开连接器。',
  stationNotStored: '站点已在本次会话中选中，但无法保存到本机。',
  discoverFailed: '获取失败，请稍后重试。',
  importFailed: '导入失败，请稍后重试。',
  testFailed: '测试失败，请稍后重试。',
  refreshAfterImportFailed: '配置已导入，但状态刷新失败。请重新打开应用查看备份。',
};

export function createActions(store) {
  const { state } = store;
  const render = () => store.render();

  function resetWork() {
    state.discovery = null;
    state.selection = { ids: [], defaultId: '' };
    state.search = '';
    state.notice = '';
    state.importResult = null;
    state.connectionTest = null;
    state.restoredNotice = false;
  }

  // The notice is drawn under the card and heard as it appears.
  function showNotice(text) {
    state.notice = text;
    announceError(text);
  }

  function clearKey() {
    state.keyText = '';
    state.keyVisible = false;
  }

  function goTo(step) {
    state.step = step;
    state.furthest = Math.max(state.furthest, step);
    state.notice = '';
  }

  async function refreshStatus() {
    state.status = await invoke('app_status', {});
  }

  function chooseStationList(list) {
    state.stations = list;
    resetWork();
    clearKey();
    state.furthest = 1;
    if (!storeStationList(list)) showNotice(WIZARD_TEXTS.stationNotStored);
  }

  function chooseEdition(edition) {
    if (edition === state.edition) return;
    state.edition = edition;
    resetWork();
    clearKey();
    state.furthest = 2;
  }

  function select(ids) {
    state.selection = applySelectionRule(ids, state.selection.defaultId);
    state.connectionTest = null;
  }

  // After an import: the client as its files now say; before: the default
  // model through the discovery.
  function connectionTestArgs() {
    if (state.importResult) return { client: state.edition };
    return { discoveryId: state.discovery.discoveryId, model: state.selection.defaultId };
  }

  const wizard = {
    // The status is asked for before the first view is drawn: the core
    // works on it while the page lays out and paints.
    async start() {
      const status = invoke('app_status', {});
      render();
      try {
        state.status = await status;
      } catch {
        showNotice(WIZARD_TEXTS.statusFailed);
      }
      render();
    },

    toggleTheme() {
      state.theme = state.theme === 'dark' ? 'light' : 'dark';
      saveTheme(state.theme);
      render();
    },

    chooseStation(id) {
      if (state.busy || id === state.stations.selected) return;
      chooseStationList({ ...state.stations, selected: id });
      render();
    },

    chooseProduct(productId) {
      if (state.busy) return;
      chooseEdition(editionsOf(productId)[0].id);
      render();
    },

    chooseEdition(edition) {
      if (state.busy) return;
      chooseEdition(edition);
      render();
    },

    goToStep(step) {
      if (state.busy) return;
      goTo(step);
      render();
    },

    typeKey(text) {
      state.keyText = text;
      resetWork();
      state.furthest = 3;
      render();
    },

    toggleKeyVisible() {
      state.keyVisible = !state.keyVisible;
      render();
    },

    async discover() {
      const apiKey = state.keyText.trim();
      if (state.busy || apiKey === '') return;
      resetWork();
      state.busy = 'discover';
      render();
      announce('正在获取模型…');
      const input = { client: state.edition, baseUrl: currentStation(state).baseUrl, apiKey };
      try {
        state.discovery = await invoke('discover_models', { input });
        goTo(4);
        announce(modelCountText(state.discovery.models.length));
      } catch (error) {
        showNotice(failureText(error, WIZARD_TEXTS.discoverFailed));
      }
      state.busy = null;
      render();
    },

    search(text) {
      state.search = text;
      render();
    },

    clearSearch() {
      state.search = '';
      render();
    },

    toggleModel(id, ticked) {
      if (state.busy) return;
      const ids = state.selection.ids.filter((entry) => entry !== id);
      select(ticked ? [...state.selection.ids, id] : ids);
      render();
    },

    toggleAll() {
      if (state.busy) return;
      const { selectable, allSelected } = modelView(state);
      const affected = new Set(selectable.map((model) => model.id));
      const ids = allSelected
        ? state.selection.ids.filter((id) => !affected.has(id))
        : [...state.selection.ids, ...affected];
      select(ids);
      render();
    },

    setDefault(id) {
      if (state.busy || !state.selection.ids.includes(id)) return;
      state.selection = { ...state.selection, defaultId: id };
      state.connectionTest = null;
      render();
    },

    async testConnection() {
      if (state.busy || (!state.importResult && !(state.discovery && state.selection.defaultId))) return;
      state.busy = 'test';
      state.connectionTest = null;
      render();
      announce(testingText);
      try {
        state.connectionTest = { ok: true, result: await invoke('test_connection', connectionTestArgs()) };
        announce(connectionAnswerText(state.connectionTest));
      } catch (error) {
        state.connectionTest = { ok: false, message: failureText(error, WIZARD_TEXTS.testFailed) };
        announceError(state.connectionTest.message);
      }
      state.busy = null;
      render();
    },

    async importSelection() {
      const { discovery, selection } = state;
      if (state.busy || !discovery || selection.ids.length === 0 || importBlocked(state)) return;
      state.busy = 'import';
      state.notice = '';
      render();
      announce('正在导入…');
      // The window cannot repaint while the core imports: show the busy
      // button first.
      await afterPaint();
      const input = {
        discoveryId: discovery.discoveryId,
        selectedModels: [...selection.ids],
        defaultModel: selection.defaultId,
      };
      try {
        state.importResult = await invoke('import_config', { input });
        state.connectionTest = null;
        clearKey();
        state.discovery = null;
        render();
        announce(importSavedText(state.edition));
        try {
          await refreshStatus();
        } catch {
          showNotice(WIZARD_TEXTS.refreshAfterImportFailed);
        }
      } catch (error) {
        showNotice(failureText(error, WIZARD_TEXTS.importFailed));
      }
      state.busy = null;
      render();
    },

    configureAnother() {
      resetWork();
      clearKey();
      state.step = 1;
      state.furthest = 1;
      state.stations = { ...state.stations, selected: DEFAULT_STATION.id };
      render();
    },

    closeNotice() {
      state.notice = '';
      render();
    },

    // Called by the restore dialog; a rejection tells it that the refresh failed.
    async restored(client) {
      resetWork();
      state.edition = editionOfStorageId(client);
      clearKey();
      state.restoredNotice = true;
      state.restoredCount += 1;
      state.step = 1;
      state.furthest = 1;
      render();
      announce(restoredText(state.edition));
      await refreshStatus();
      render();
    },

    // Station dialog.

    addStation() {
      if (state.busy) return;
      state.stationEditor = { id: null, name: '', address: '', error: '' };
      render();
    },

    editStation(id) {
      const station = findCustomStation(state.stations, id);
      if (state.busy || !station) return;
      state.stationEditor = { id, name: station.name, address: station.baseUrl, error: '' };
      render();
    },

    editStationField(field, value) {
      if (!state.stationEditor) return;
      state.stationEditor = { ...state.stationEditor, [field]: value, error: '' };
      render();
    },

    saveStation() {
      const editor = state.stationEditor;
      if (!editor) return;
      const checked = validateStationDraft(editor, state.stations, editor.id);
      if (!checked.ok) {
        state.stationEditor = { ...editor, error: checked.message };
      } else {
        state.stationEditor = null;
        chooseStationList(withSavedStation(state.stations, checked.station));
      }
      render();
    },

    deleteStation() {
      const editor = state.stationEditor;
      if (!editor?.id) return;
      state.stationEditor = null;
      chooseStationList(withoutStation(state.stations, editor.id));
      render();
    },

    closeStationEditor() {
      state.stationEditor = null;
      render();
    },

    // About dialog.

    openAbout() {
      state.aboutOpen = true;
      render();
    },

    closeAbout() {
      state.aboutOpen = false;
      render();
    },
  };

  return { ...wizard, ...createRestoreActions(store, wizard) };
}
