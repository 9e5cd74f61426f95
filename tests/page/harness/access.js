// Reads about accessibility: axe-core's findings, where the keyboard focus
// lands, what the live regions hold, and what forced colours leave of a look.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const AXE_SOURCE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const AXE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'];

/** axe-core's violations on the page as it is: [{ id, impact, targets }]. */
export async function axeViolations(page) {
  // Evaluated through the debugging protocol, which the page's script policy does not limit.
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE_SOURCE);
  return page.evaluate(async (tags) => {
    const results = await window.axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] });
    return results.violations.map(({ id, impact, nodes }) => ({ id, impact, targets: nodes.map((node) => node.target.join(' ')) }));
  }, AXE_TAGS);
}

/**
 * Tabs through the page (or the open dialog) once around and returns every
 * focused element that is hidden under the sticky top bar or reaches out of
 * the window, with its box. A visually hidden radio is judged by the card
 * that draws its focus.
 */
export async function focusOutOfSight(page, { limit = 60 } = {}) {
  await page.evaluate(() => document.activeElement?.blur());
  const hidden = [];
  const seen = new Set();
  for (let press = 0; press < limit; press += 1) {
    await page.keyboard.press('Tab');
    const where = await page.evaluate(() => {
      const focused = document.activeElement;
      if (!focused || focused === document.body) return null;
      const shown = focused.classList.contains('visually-hidden') ? focused.closest('label') ?? focused : focused;
      const box = shown.getBoundingClientRect();
      const bar = document.querySelector('.topbar').getBoundingClientRect();
      const underBar = !focused.closest('.topbar, dialog') && box.top < bar.bottom;
      const outside = box.top < 0 || box.left < 0 || box.bottom > window.innerHeight || box.right > window.innerWidth;
      const name = focused.getAttribute('aria-label') || focused.textContent.trim() || focused.id || focused.tagName;
      const id = `${focused.tagName}:${name}:${focused.value ?? ''}`;
      return { id, name, underBar, outside, box: [box.left, box.top, box.right, box.bottom].map(Math.round).join(',') };
    });
    if (!where) continue;
    if (seen.has(where.id)) break;
    seen.add(where.id);
    if (where.underBar || where.outside) hidden.push(`${where.name} at ${where.box}${where.underBar ? ' under the top bar' : ''}`);
  }
  return hidden;
}

/** The texts of every live region in the document, in document order. */
export function liveTexts(page) {
  return page.locator('[data-live]').evaluateAll((regions) => regions.map((region) => region.textContent).filter(Boolean));
}

/** Waits until one live region of the given kind in the current context holds the sentence. */
export async function waitForAnnouncement(page, kind, sentence) {
  await page.waitForFunction(
    ([wanted, text]) => {
      const scope = document.querySelector('dialog[open]') ?? document.getElementById('app');
      return scope.querySelector(`[data-live="${wanted}"]`)?.textContent === text;
    },
    [kind, sentence],
  );
}

/**
 * What the eye can tell of an element's state: its edge, fill, outline and
 * text colour as painted (under forced colours, the system colours).
 */
export function look(locator) {
  return locator.evaluate((element) => {
    const style = getComputedStyle(element);
    return {
      edge: `${style.borderTopWidth} ${style.borderTopStyle} ${style.borderTopColor}`,
      fill: style.backgroundColor,
      outline: style.outlineStyle === 'none' ? 'none' : `${style.outlineWidth} ${style.outlineStyle} ${style.outlineColor}`,
      ink: style.color,
    };
  });
}

/**
 * The controls in view (of the open dialog, else the page) that draw no edge
 * of their own nor have one drawn around them by their field, label or row.
 * Native check boxes draw their own.
 */
export function controlsWithoutEdge(page) {
  return page.evaluate(() => {
    const edged = (element) => {
      const style = element && getComputedStyle(element);
      return Boolean(style) && parseFloat(style.borderTopWidth) > 0 && style.borderTopStyle !== 'none' && !/^rgba\(.*, 0\)$/.test(style.borderTopColor);
    };
    const scope = document.querySelector('dialog[open]') ?? document;
    return [...scope.querySelectorAll('button, input, select, summary')]
      .filter((control) => control.type !== 'checkbox' && (control.getClientRects().length > 0 || control.closest('label')))
      .filter((control) => ![control, ...['.key-field, .search-field', 'label', '.station-row'].map((card) => control.closest(card))].some(edged))
      .map((control) => control.getAttribute('aria-label') || control.textContent.trim() || control.outerHTML.slice(0, 80));
  });
}

/** Whether an icon draws strokes in a colour other than the fill behind it. */
export function iconVisible(locator) {
  return locator.evaluate((svg) => {
    const stroke = getComputedStyle(svg).stroke;
    let behind = svg.parentElement;
    while (behind && ['rgba(0, 0, 0, 0)', 'transparent'].includes(getComputedStyle(behind).backgroundColor)) behind = behind.parentElement;
    const box = svg.getBoundingClientRect();
    return box.width > 0 && stroke !== 'none' && stroke !== getComputedStyle(behind ?? document.body).backgroundColor;
  });
}

function luminance(hex) {
  const channels = hex.match(/[0-9a-f]{2}/gi).map((pair) => parseInt(pair, 16) / 255);
  const [r, g, b] = channels.map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/** The contrast ratio of two #rrggbb colours. */
export function contrast(first, second) {
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

/** The page's colour variables as #rrggbb, for the theme the page shows. */
export function colourVariables(page, names) {
  return page.evaluate((wanted) => {
    const style = getComputedStyle(document.documentElement);
    const expand = (value) => (value.length === 4 ? `#${[...value.slice(1)].map((c) => c + c).join('')}` : value);
    return Object.fromEntries(wanted.map((name) => [name, expand(style.getPropertyValue(`--${name}`).trim())]));
  }, names);
}
