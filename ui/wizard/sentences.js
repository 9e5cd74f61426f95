// Sentences the page shows and also announces when an action has run.

import { editionById } from '../lib/catalog.js';

export const modelCountText = (count) => `${count} 个模型`;

export const importSavedText = (edition) => `${editionById(edition).name} · 已保存中转站和所选模型`;

export const restoredText = (edition) => `已恢复 ${editionById(edition).name} 导入前的配置。`;
