// Entry point: builds the state, renders the page and routes user events
// (delegated from the document through data-action / data-change /
// data-input / data-submit attributes) to the wizard's actions.

import { h, morphChildren } from './lib/dom.js';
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

// After a change of step or of the import result the view starts at the top
// with the keyboard focus on the card title.
let shownView = null;
function focusNewView() {
  const view = `${state.step}:${state.importResult ? 'result' : 'step'}`;
  if (shownView !== null && view !== shownView) {
    window.scrollTo(0, 0);
    root.querySelector('[data-card-title]')?.focus({ preventScroll: true });
  }
  shownView = view;
}

function render() {
  applyTheme(state.theme);
  morphChildren(root, page(state));
  Object.values(dialogs).forEach(syncDialog);
  focusNewView();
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

document.addEventListener('click', (event) => {
  const target = event.target.closest('[data-action]');
  if (!target || target.disabled) return;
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

actions.start();
