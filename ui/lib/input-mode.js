// Whether the user is working with the keyboard, kept on the root element as
// data-input="keyboard" or "pointer". WebKit does not count a radio choice
// made with the arrow keys as keyboard focus (:focus-visible), so the choice
// cards draw their focus ring from this instead.

export function trackInputMode(root = document.documentElement) {
  const set = (mode) => {
    if (root.dataset.input !== mode) root.dataset.input = mode;
  };
  document.addEventListener('keydown', (event) => {
    if (!event.altKey && !event.ctrlKey && !event.metaKey) set('keyboard');
  }, true);
  document.addEventListener('pointerdown', () => set('pointer'), true);
}
