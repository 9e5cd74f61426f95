// window.tarvox.invoke(command, args) over WebView2's web messages: injected
// by the Windows window before the page's own scripts, the same object the
// Linux window injects. A request goes out as the bridge protocol's JSON text;
// the reply that carries its id settles its Promise (`ok`: resolve with
// `result`, otherwise reject with `error`). Replies may come in any order;
// one for an id not waiting is ignored.
(() => {
  'use strict';
  const channel = window.chrome && window.chrome.webview;
  if (window !== window.top || !channel) return;
  const waiting = new Map();
  let lastId = 0;
  channel.addEventListener('message', (event) => {
    let reply;
    try {
      reply = JSON.parse(event.data);
    } catch {
      return;
    }
    const settle = reply !== null && typeof reply === 'object' ? waiting.get(reply.id) : undefined;
    if (!settle) return;
    waiting.delete(reply.id);
    if (reply.ok) settle.resolve(reply.result);
    else settle.reject(reply.error);
  });
  const invoke = (command, args = {}) =>
    new Promise((resolve, reject) => {
      const id = ++lastId;
      const request = JSON.stringify({ id, cmd: command, args });
      waiting.set(id, { resolve, reject });
      channel.postMessage(request);
    });
  Object.defineProperty(window, 'tarvox', { value: Object.freeze({ invoke }) });
})();
