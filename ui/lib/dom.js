// Building and patching the DOM without a framework. Views build a fresh
// element tree on every render; morphChildren() then patches the live tree in
// place, so focus, caret, scroll positions and open <details> survive a
// re-render. Rows of lists carry data-key so that they move instead of being
// rebuilt. An element with data-sig is a template that a view may hand out
// again while its signature holds: morphing skips a live element with the
// same signature, and inserts copies, never the template itself.

const SVG_NS = 'http://www.w3.org/2000/svg';
const SVG_TAGS = new Set(['svg', 'path', 'circle', 'rect', 'line', 'polyline', 'g']);

function appendChildren(element, children) {
  for (const child of children) {
    if (child === null || child === undefined || child === false) continue;
    if (Array.isArray(child)) appendChildren(element, child);
    else element.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
}

function setProperty(element, name, value) {
  if (value === null || value === undefined || value === false) return;
  if (name === 'class') {
    const names = Array.isArray(value) ? value.filter(Boolean).join(' ') : value;
    if (names) element.setAttribute('class', names);
  } else {
    element.setAttribute(name, value === true ? '' : String(value));
  }
}

/** h('button', { class: 'x', disabled: true }, 'text', child, [more]) */
export function h(tag, properties, ...children) {
  const element = SVG_TAGS.has(tag) ? document.createElementNS(SVG_NS, tag) : document.createElement(tag);
  for (const [name, value] of Object.entries(properties ?? {})) setProperty(element, name, value);
  appendChildren(element, children);
  return element;
}

// The user toggles these; re-renders must not undo it.
const USER_OWNED = { DETAILS: new Set(['open']) };

function syncAttributes(current, next) {
  const kept = USER_OWNED[current.tagName] ?? new Set();
  for (const { name } of [...current.attributes]) {
    if (!next.hasAttribute(name) && !kept.has(name)) current.removeAttribute(name);
  }
  for (const { name, value } of next.attributes) {
    if (current.getAttribute(name) !== value) current.setAttribute(name, value);
  }
}

function syncState(current, next) {
  if (current.tagName === 'INPUT') {
    const value = next.getAttribute('value') ?? '';
    if (current.type !== 'checkbox' && current.type !== 'radio' && current.value !== value) current.value = value;
    if (current.checked !== next.hasAttribute('checked')) current.checked = next.hasAttribute('checked');
  } else if (current.tagName === 'OPTION') {
    current.selected = next.hasAttribute('selected');
  }
}

const signatureOf = (node) => (node.nodeType === Node.ELEMENT_NODE ? node.getAttribute('data-sig') : null);

function unchanged(current, next) {
  const signature = signatureOf(next);
  return signature !== null && signature === signatureOf(current);
}

function liveCopy(next) {
  if (signatureOf(next) !== null) return next.cloneNode(true);
  if (next.nodeType === Node.ELEMENT_NODE) {
    for (const template of next.querySelectorAll('[data-sig]')) template.replaceWith(template.cloneNode(true));
  }
  return next;
}

function keyOf(node) {
  return node.nodeType === Node.ELEMENT_NODE ? node.getAttribute('data-key') : null;
}

function sameKind(current, next) {
  if (current.nodeType !== next.nodeType) return false;
  if (current.nodeType !== Node.ELEMENT_NODE) return true;
  return current.tagName === next.tagName && keyOf(current) === keyOf(next);
}

function patch(current, next) {
  if (unchanged(current, next)) return;
  if (current.nodeType !== Node.ELEMENT_NODE) {
    if (current.nodeValue !== next.nodeValue) current.nodeValue = next.nodeValue;
    return;
  }
  // Morphing moves nodes out of its source: a template is read through a copy.
  const source = signatureOf(next) !== null ? next.cloneNode(true) : next;
  syncAttributes(current, source);
  morphChildren(current, source);
  syncState(current, source);
}

function keyedChildren(parent) {
  const byKey = new Map();
  for (const child of parent.children) {
    const key = child.getAttribute('data-key');
    if (key !== null) byKey.set(key, child);
  }
  return byKey;
}

/** Makes parent's children look like nextParent's children. */
export function morphChildren(parent, nextParent) {
  const byKey = keyedChildren(parent);
  let cursor = parent.firstChild;
  for (const next of [...nextParent.childNodes]) {
    const key = keyOf(next);
    let match = key !== null ? byKey.get(key) : cursor;
    if (match && !sameKind(match, next)) match = null;
    if (!match) {
      parent.insertBefore(liveCopy(next), cursor);
      continue;
    }
    if (match === cursor) cursor = cursor.nextSibling;
    else parent.insertBefore(match, cursor);
    patch(match, next);
  }
  while (cursor) {
    const following = cursor.nextSibling;
    cursor.remove();
    cursor = following;
  }
}

/**
 * Resolves once what the page shows now has been painted: two animation
 * frames, or a tenth of a second when frames are held back (a hidden window).
 */
export function afterPaint() {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 100);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(timer);
        resolve();
      }),
    );
  });
}
