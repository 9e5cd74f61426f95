// The page's fixed tables: products, editions (client wire ids), steps and
// the clients that the restore dialog knows (storage ids).

export const PRODUCTS = [
  { id: 'codex', name: 'Codex', maker: 'OpenAI', hint: '桌面应用 · 终端' },
  { id: 'claude', name: 'Claude', maker: 'Anthropic', hint: '桌面应用 · Claude Code' },
];

export const EDITIONS = [
  { id: 'codex-desktop', name: 'Codex 桌面版', label: '桌面版', hint: '本地会话，与终端共用配置' },
  { id: 'codex', name: 'Codex 终端版', label: '终端版', hint: 'CLI，与桌面版共用配置' },
  { id: 'claude-desktop', name: 'Claude 桌面版', label: '桌面版', hint: 'Chat · Cowork · 本地 Code' },
  { id: 'claude', name: 'Claude Code 终端版', label: '终端版', hint: 'Claude Code CLI，也适用于 IDE 内终端' },
  { id: 'claude-vscode', name: 'Claude Code · VS Code', label: 'VS Code 扩展', hint: 'VS Code 默认用户配置' },
];

export const STEPS = [
  { number: 1, name: '中转站', title: '选择中转站', text: () => '默认使用 Tarvox，也可以选择其他中转站。' },
  { number: 2, name: '客户端', title: '选择要导入的客户端', text: () => '先选择产品，再选择你实际使用的入口。' },
  {
    number: 3,
    name: 'API 密钥',
    title: '输入你的 API 密钥',
    text: (stationName) => `使用 ${stationName} 的密钥，获取你可以选择的模型。`,
  },
  { number: 4, name: '选择模型', title: '选择要导入的模型', text: () => '勾选需要的模型，并指定一个默认模型。' },
];

export const RESTORE_CLIENTS = [
  { client: 'claude-desktop', name: 'Claude 桌面版' },
  { client: 'claude', name: 'Claude Code · 终端' },
  { client: 'claude-vscode', name: 'Claude Code · VS Code' },
  { client: 'codex', name: 'Codex · 桌面与终端' },
];

/** The restore dialog's name of a storage id. */
export function restoreClientName(client) {
  return RESTORE_CLIENTS.find((entry) => entry.client === client)?.name ?? client;
}

export function productOf(editionId) {
  return editionId.startsWith('codex') ? 'codex' : 'claude';
}

export function editionsOf(productId) {
  return EDITIONS.filter((edition) => productOf(edition.id) === productId);
}

export function editionById(editionId) {
  return EDITIONS.find((edition) => edition.id === editionId) ?? EDITIONS[0];
}

export function isCodexEdition(editionId) {
  return productOf(editionId) === 'codex';
}

// Both Codex entry points share one configuration and one backup.
export function storageIdOf(editionId) {
  return editionId === 'codex-desktop' ? 'codex' : editionId;
}

export function editionOfStorageId(client) {
  return client === 'codex' ? 'codex-desktop' : client;
}
