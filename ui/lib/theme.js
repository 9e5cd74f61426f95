// Light or dark look, kept under one storage key and applied on the root.

import { THEME_KEY } from './constants.js';
import { readStored, writeStored } from './storage.js';

export function storedTheme() {
  return readStored(THEME_KEY) === 'dark' ? 'dark' : 'light';
}

export function applyTheme(theme) {
  document.documentElement.setAttribute('data-theme', theme);
}

// A storage failure only costs the theme at the next start.
export function saveTheme(theme) {
  writeStored(THEME_KEY, theme);
}
