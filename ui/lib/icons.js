// Line icons on a 24-unit grid, drawn with the current text colour.

import { h } from './dom.js';

const round = { fill: 'none', stroke: 'currentColor', 'stroke-width': '1.8', 'stroke-linecap': 'round', 'stroke-linejoin': 'round' };

const path = (d) => h('path', { d });
const circle = (cx, cy, r) => h('circle', { cx, cy, r });

const SHAPES = {
  undo: () => [path('M3 12a9 9 0 1 0 3-6.7'), path('M3 4v5h5')],
  moon: () => [path('M20 14.5A8 8 0 0 1 9.5 4a8 8 0 1 0 10.5 10.5z')],
  sun: () => [
    circle(12, 12, 4),
    path('M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4'),
  ],
  check: () => [path('M5 12.5l4.5 4.5L19 7.5')],
  globe: () => [circle(12, 12, 9), path('M3 12h18M12 3c2.5 2.6 3.8 5.6 3.8 9s-1.3 6.4-3.8 9c-2.5-2.6-3.8-5.6-3.8-9S9.5 5.6 12 3z')],
  pencil: () => [path('M4 20h4L19 9a2.1 2.1 0 0 0-4-4L4 16z'), path('M13.5 6.5l4 4')],
  plus: () => [path('M12 5v14M5 12h14')],
  terminal: () => [h('rect', { x: 3, y: 4, width: 18, height: 16, rx: 2.5 }), path('M7 9.5l3 2.5-3 2.5M12.5 15H17')],
  // Twelve rays: six straight lines through the centre, 30° apart.
  spark: () => [0, 30, 60, 90, 120, 150].map((angle) => h('line', { x1: 12, y1: 3, x2: 12, y2: 21, transform: `rotate(${angle} 12 12)` })),
  key: () => [circle(8, 15, 4), path('M11 12l8-8M16 7l2.5 2.5M14 9l2 2')],
  eye: () => [path('M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z'), circle(12, 12, 3)],
  eyeOff: () => [path('M3 3l18 18'), path('M10.6 5.1A10 10 0 0 1 12 5c6.4 0 10 7 10 7a17 17 0 0 1-3.2 4.1M6.3 6.3A17 17 0 0 0 2 12s3.6 7 10 7a9.6 9.6 0 0 0 4.6-1.2'), path('M9.9 9.9a3 3 0 0 0 4.2 4.2')],
  lock: () => [h('rect', { x: 4.5, y: 10.5, width: 15, height: 10, rx: 2 }), path('M8 10.5V7.5a4 4 0 0 1 8 0v3')],
  arrowRight: () => [path('M5 12h14M13 6l6 6-6 6')],
  search: () => [circle(11, 11, 7), path('M20 20l-4-4')],
  shield: () => [path('M12 3l7.5 3v5.5c0 4.6-3.2 8.3-7.5 9.5-4.3-1.2-7.5-4.9-7.5-9.5V6z'), path('M8.8 12l2.2 2.2 4.2-4.4')],
  close: () => [path('M6 6l12 12M18 6L6 18')],
  alert: () => [circle(12, 12, 9), path('M12 7.5v5.5M12 16.4v.1')],
  trash: () => [path('M4 7h16M9.5 7V4.5h5V7M6.5 7l1 13h9l1-13M10 11v5.5M14 11v5.5')],
  chevron: () => [path('M9 6l6 6-6 6')],
};

export function icon(name, className = 'icon') {
  return h(
    'svg',
    { class: className, viewBox: '0 0 24 24', 'aria-hidden': 'true', focusable: 'false', ...round },
    SHAPES[name](),
  );
}

export function brandMark(className = 'brand-mark') {
  return h('img', { class: className, src: '/tarvox.svg', alt: '', width: 28, height: 28 });
}

export function spinner() {
  return h('span', { class: 'spinner', 'aria-hidden': 'true' });
}
