// Rules on the model catalog and the user's selection.

import { MODEL_LIMIT } from './constants.js';

const DESKTOP_MODEL = /^(anthropic\/)?claude-(sonnet|opus|haiku|fable)-[^[]+$/i;

export function isClaudeDesktopModel(id) {
  return DESKTOP_MODEL.test(id);
}

export function isSelectable(editionId, modelId) {
  return editionId !== 'claude-desktop' || isClaudeDesktopModel(modelId);
}

/** Deduplicates, keeps the first 200 and keeps or re-picks the default. */
export function applySelectionRule(ids, defaultId) {
  const unique = [...new Set(ids)].slice(0, MODEL_LIMIT);
  const chosenDefault = unique.includes(defaultId) ? defaultId : (unique[0] ?? '');
  return { ids: unique, defaultId: chosenDefault };
}

export function visibleModels(models, searchText) {
  const needle = searchText.trim().toLowerCase();
  if (needle === '') return models;
  return models.filter((model) => `${model.id} ${model.name}`.toLowerCase().includes(needle));
}
