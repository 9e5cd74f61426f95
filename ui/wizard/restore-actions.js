// The restore dialog: preview the clients' restore points, confirm, restore.

import { failureText, invoke } from '../lib/bridge.js';
import { afterPaint } from '../lib/dom.js';
import { announce, announceError } from '../lib/live-region.js';
import { canRestore, chosenPoint, initialRestoreState, isOffered, restoreMessage } from './state.js';

const RESTORE_TEXTS = {
  pointsFailed: '暂时无法检查配置，请重试。',
  restoreFailed: '恢复未完成，请重新检查后重试。',
  refreshFailed: '配置已恢复，请重新打开连接器刷新状态。',
};

function pickClient(points, chosen) {
  if (isOffered(points.find((point) => point.client === chosen))) return chosen;
  const available = points.find((point) => point.available);
  const withError = points.find((point) => point.error);
  return (available ?? withError)?.client ?? chosen;
}

export function createRestoreActions(store, wizard) {
  const { state } = store;
  const render = () => store.render();
  // A reply that arrives after the dialog was closed or reopened is dropped.
  let session = 0;
  const current = (id) => id === session && state.restore !== null;

  async function load() {
    const id = session;
    Object.assign(state.restore, { loading: true, error: '', confirmed: false });
    render();
    try {
      const points = await invoke('restore_points', {});
      if (!current(id)) return;
      state.restore.points = Array.isArray(points) ? points : [];
      state.restore.chosen = pickClient(state.restore.points, state.restore.chosen);
    } catch (error) {
      if (!current(id)) return;
      state.restore.error = failureText(error, RESTORE_TEXTS.pointsFailed);
    }
    state.restore.loading = false;
    render();
    const message = restoreMessage(state.restore);
    if (message) announceError(message);
  }

  return {
    openRestore() {
      if (state.busy || state.restore) return;
      session += 1;
      state.restore = initialRestoreState(state.edition);
      load();
    },

    reloadRestore() {
      if (!state.restore || state.restore.restoring || state.restore.loading) return;
      load();
    },

    continueRestore() {
      if (!state.restore) return;
      state.restore.done = null;
      load();
    },

    chooseRestoreClient(client) {
      if (!state.restore || state.restore.restoring) return;
      Object.assign(state.restore, { chosen: client, confirmed: false, error: '' });
      render();
    },

    confirmOverwrite(confirmed) {
      if (!state.restore || state.restore.restoring) return;
      state.restore.confirmed = confirmed;
      render();
    },

    async restoreChosen() {
      const restore = state.restore;
      if (!restore || !canRestore(restore)) return;
      const point = chosenPoint(restore);
      restore.restoring = true;
      restore.error = '';
      render();
      announce('正在恢复…');
      // The window cannot repaint while the core restores: show the spinner first.
      await afterPaint();
      const args = { client: restore.chosen, reviewId: point.reviewId, overwriteModified: restore.confirmed };
      try {
        const result = await invoke('restore_config', args);
        restore.done = { client: result.client, wasPending: Boolean(result.wasPending) };
        try {
          await wizard.restored(result.client);
        } catch {
          restore.error = RESTORE_TEXTS.refreshFailed;
        }
      } catch (error) {
        restore.error = failureText(error, RESTORE_TEXTS.restoreFailed);
      }
      restore.restoring = false;
      render();
      if (restore.error) announceError(restore.error);
    },

    closeRestore() {
      if (!state.restore || state.restore.restoring) return;
      state.restore = null;
      session += 1;
      render();
    },
  };
}
