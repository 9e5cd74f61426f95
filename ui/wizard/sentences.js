// Sentences the page shows and also announces when an action has run.

import { editionById } from '../lib/catalog.js';

export const modelCountText = (count) => `${count} 个模型`;

export const importSavedText = (edition) => `${editionById(edition).name} · 已保存中转站和所选模型`;

export const restoredText = (edition) => `已恢复 ${editionById(edition).name} 导入前的配置。`;

export const testingText = '正在测试…';

/** What the connection test found: the station's answer, or the cause it failed. */
export function connectionAnswerText(test) {
  if (!test.ok) return test.message;
  const { result } = test;
  const answered = result.modelAnswered && result.modelAnswered !== result.modelAsked ? `，回答的模型是 ${result.modelAnswered}` : '';
  return `中转站已用 ${result.modelAsked} 回答${answered}（首段文字 ${result.firstTextMs} 毫秒）。`;
}
