// The page state (memory only; the station list and the theme are the only
// things that outlive a run) and the values derived from it.

import { storageIdOf } from '../lib/catalog.js';
import { MODEL_LIMIT } from '../lib/constants.js';
import { isSelectable, visibleModels } from '../lib/models.js';
import { selectedStation } from '../lib/registry.js';

export function initialState(theme, stationList) {
  return {
    theme,
    step: 1,
    furthest: 1,
    stations: { ...stationList, selected: 'tarvox' },
    // null, or { id: null (new) | custom id, name, address, error }
    stationEditor: null,
    edition: 'codex-desktop',
    keyText: '',
    keyVisible: false,
    discovery: null,
    selection: { ids: [], defaultId: '' },
    search: '',
    status: null,
    busy: null,
    notice: '',
    importResult: null,
    // null, or the last connection test's answer: { ok: true, result } | { ok: false, message }
    connectionTest: null,
    restoredNotice: false,
    // successful restores so far: each one shows the wizard afresh
    restoredCount: 0,
    // null while closed, else the restore dialog's own state
    restore: null,
    aboutOpen: false,
  };
}

export function initialRestoreState(edition) {
  return {
    points: [],
    chosen: storageIdOf(edition),
    loading: true,
    restoring: false,
    error: '',
    confirmed: false,
    done: null,
  };
}

export const currentStation = (state) => selectedStation(state.stations);

export function clientStatus(state) {
  return state.status?.clients?.find((entry) => entry.client === state.edition) ?? null;
}

export function importBlocked(state) {
  const status = clientStatus(state);
  return Boolean(status?.pending) || Boolean(status?.compatibility?.blocked);
}

// "All selected" also holds once the limit is reached with some of the
// visible models ticked: nothing more can be added, so the select-all button
// offers to clear them instead of adding nothing.
export function modelView(state) {
  const models = state.discovery?.models ?? [];
  const visible = visibleModels(models, state.search);
  const selectable = visible.filter((model) => isSelectable(state.edition, model.id));
  const chosen = new Set(state.selection.ids);
  const someTicked = selectable.some((model) => chosen.has(model.id));
  const canAdd = chosen.size < MODEL_LIMIT && selectable.some((model) => !chosen.has(model.id));
  const allSelected = someTicked && !canAdd;
  return {
    models,
    visible,
    selectable,
    chosen,
    allSelected,
    // At the limit with none of the visible models ticked, the button has nothing to do.
    selectAllUseful: canAdd || someTicked,
    searching: state.search.trim() !== '',
  };
}

// Restore dialog.

export function chosenPoint(restore) {
  return restore.points.find((point) => point.client === restore.chosen) ?? null;
}

export const isOffered = (point) => Boolean(point && (point.available || point.error));

export function restoreMessage(restore) {
  return restore.error || chosenPoint(restore)?.error || '';
}

export function restoreModified(restore) {
  return (chosenPoint(restore)?.files ?? []).some((file) => file.modifiedSinceImport);
}

export function canRestore(restore) {
  const point = chosenPoint(restore);
  if (restore.restoring || restore.loading || !point?.available || !point.reviewId) return false;
  if (restoreMessage(restore)) return false;
  return !restoreModified(restore) || restore.confirmed;
}
