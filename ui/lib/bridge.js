// The page's only way to the core: window.tarvox.invoke, injected by the
// window shell, resolving with the result or rejecting with one message.

export async function invoke(command, args) {
  const bridge = window.tarvox;
  if (!bridge || typeof bridge.invoke !== 'function') throw new Error('command bridge missing');
  return bridge.invoke(command, args);
}

/** The core's message when the failure carries one, else the page's fallback. */
export function failureText(error, fallback) {
  return typeof error === 'string' && error !== '' ? error : fallback;
}
