// Entry point: builds the state, renders the page and routes user events
// (delegated from the document through data-action / data-change /
// data-input / data-submit attributes) to the wizard's actions.

import { h, morphChildren } from './lib/dom.js';
import { trackInputMode } from './lib/input-mode.js';
import { createPressGuard } from './lib/press-guard.js';
import { readStationList } from './lib/registry.js';
import { applyTheme, storedTheme } from './lib/theme.js';
import { aboutDialog } from './views/about-dialog.js';
import { page } from './views/page.js';
import { restoreDialog } from './views/restore-dialog.js';
import { stationDialog } from './views/station-dialog.js';
import { createActions } from './wizard/actions.js';
import { initialState } from './wizard/state.js';

const state = initialState(storedTheme(), readStationList());
const store = { state, render };
const actions = createActions(store);

const root = document.getElementById('app');
const dialogs = {
  station: {
    element: document.getElementById('station-dialog'),
    isOpen: () => state.stationEditor !== null,
    content: () => stationDialog(state.stationEditor),
    close: () => actions.closeStationEditor(),
    onOpen: (element) => element.querySelector('#station-name')?.focus(),
  },
  restore: {
    element: document.getElementById('restore-dialog'),
    isOpen: () => state.restore !== null,
    content: () => restoreDialog(state.restore),
    close: () => actions.closeRestore(),
  },
  about: {
    element: document.getElementById('about-dialog'),
    isOpen: () => state.aboutOpen,
    content: () => aboutDialog(),
    close: () => actions.closeAbout(),
  },
};

function syncDialog(dialog) {
  const { element } = dialog;
  if (!dialog.isOpen()) {
    if (element.open) element.close();
    element.replaceChildren();
    return;
  }
  morphChildren(element, h('div', null, dialog.content()));
  if (!element.open) {
    element.showModal();
    dialog.onOpen?.(element);
  }
}

const anyDialogOpen = () => Object.values(dialogs).some((dialog) => dialog.isOpen());

// The page behind an open dialog is dimmed by the dialog's backdrop and
// blurred here: a blur on the page itself is drawn once, while a backdrop
// filter is drawn again for every change inside the dialog.
function blurBehindDialogs() {
  document.documentElement.toggleAttribute('data-dialog-open', anyDialogOpen());
}

const pressGuard = createPressGuard();

// After a change of step, of the import result or a restore, the view starts
// at the top with the keyboard focus on the card title; an open dialog keeps
// the focus until it closes (closing it would hand the focus back to the
// button that opened it).
let shownView = null;
let titleFocusDue = false;
function showNewView() {
  const view = `${state.step}:${state.importResult ? 'result' : 'step'}:${state.restoredCount}`;
  if (shownView !== null && view !== shownView) {
    window.scrollTo(0, 0);
    titleFocusDue = true;
    pressGuard.viewChanged();
  }
  shownView = view;
  if (titleFocusDue && !anyDialogOpen()) {
    titleFocusDue = false;
    root.querySelector('[data-card-title]')?.focus({ preventScroll: true });
  }
}

// The restore dialog's buttons change with its phase (恢复 becomes 完成).
let shownRestorePhase = 'closed';
function showRestorePhase() {
  const phase = state.restore === null ? 'closed' : state.restore.done ? 'done' : 'open';
  if (phase !== shownRestorePhase) pressGuard.viewChanged();
  shownRestorePhase = phase;
}

function render() {
  applyTheme(state.theme);
  morphChildren(root, page(state));
  Object.values(dialogs).forEach(syncDialog);
  blurBehindDialogs();
  showNewView();
  showRestorePhase();
}

const clickActions = {
  'toggle-theme': () => actions.toggleTheme(),
  'open-restore': () => actions.openRestore(),
  'open-about': () => actions.openAbout(),
  'close-about': () => actions.closeAbout(),
  'add-station': () => actions.addStation(),
  'edit-station': (arg) => actions.editStation(arg),
  'close-station': () => actions.closeStationEditor(),
  'delete-station': () => actions.deleteStation(),
  next: () => actions.goToStep(state.step + 1),
  back: () => actions.goToStep(state.step - 1),
  'go-step': (arg) => actions.goToStep(Number(arg)),
  'toggle-key': () => actions.toggleKeyVisible(),
  'toggle-all': () => actions.toggleAll(),
  'set-default': (arg) => actions.setDefault(arg),
  'clear-search': () => actions.clearSearch(),
  import: () => actions.importSelection(),
  'test-connection': () => actions.testConnection(),
  'configure-another': () => actions.configureAnother(),
  'close-notice': () => actions.closeNotice(),
  'reload-restore': () => actions.reloadRestore(),
  'continue-restore': () => actions.continueRestore(),
  'close-restore': () => actions.closeRestore(),
  restore: () => actions.restoreChosen(),
};

const changeActions = {
  'choose-station': (target) => actions.chooseStation(target.value),
  'choose-product': (target) => actions.chooseProduct(target.value),
  'choose-edition': (target) => actions.chooseEdition(target.value),
  'toggle-model': (target) => actions.toggleModel(target.dataset.arg, target.checked),
  'choose-restore-client': (target) => actions.chooseRestoreClient(target.value),
  'confirm-overwrite': (target) => actions.confirmOverwrite(target.checked),
};

const inputActions = {
  'type-key': (value) => actions.typeKey(value),
  search: (value) => actions.search(value),
  'station-name': (value) => actions.editStationField('name', value),
  'station-address': (value) => actions.editStationField('address', value),
};

const submitActions = {
  discover: () => actions.discover(),
  'save-station': () => actions.saveStation(),
};

// Presses that replace the view: they act once per intended press.
const VIEW_CHANGING = new Set(['next', 'back', 'go-step', 'import', 'configure-another', 'restore', 'continue-restore', 'close-restore']);
const changesView = (target) => target.type === 'submit' || VIEW_CHANGING.has(target.dataset.action);

document.addEventListener('click', (event) => {
  const target = event.target.closest('[data-action], button[type="submit"]');
  if (!target || target.disabled) return;
  if (changesView(target) && !pressGuard.accepts(event)) {
    event.preventDefault();
    return;
  }
  clickActions[target.dataset.action]?.(target.dataset.arg);
});

document.addEventListener('change', (event) => {
  const handler = changeActions[event.target.dataset?.change];
  if (handler) handler(event.target);
});

document.addEventListener('input', (event) => {
  const handler = inputActions[event.target.dataset?.input];
  if (handler) handler(event.target.value);
});

document.addEventListener('submit', (event) => {
  event.preventDefault();
  submitActions[event.target.dataset?.submit]?.();
});

// Escape and the browser's own close requests go through the state, which
// decides whether the dialog may close (never while a restore is running).
for (const dialog of Object.values(dialogs)) {
  dialog.element.addEventListener('cancel', (event) => {
    event.preventDefault();
    dialog.close();
  });
  dialog.element.addEventListener('close', () => {
    if (dialog.isOpen()) syncDialog(dialog);
  });
}
document.addEventListener(
  'keydown',
  (event) => {
    if (event.key === 'Escape' && state.restore?.restoring) event.preventDefault();
  },
  true,
);

trackInputMode();
actions.start();
