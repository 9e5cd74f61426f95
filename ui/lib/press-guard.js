// One intended press, one step. A view that replaces the one under the
// pointer puts its own buttons where the old ones were: the second click of
// a double click, or a click the user aimed at the old view that arrives
// after it was replaced (the window holds input back while the core imports),
// would land on them and act at once: leave the import result before it was
// read, or skip a step. Presses on view-changing controls therefore count
// only as the first click of a series, and only once the new view has been
// painted, so that the user can have seen what they press.

import { afterPaint } from './dom.js';

export function createPressGuard(painted = afterPaint) {
  let settled = true;
  let views = 0;
  return {
    /** Call whenever a new view replaces the old one. */
    viewChanged() {
      settled = false;
      const view = ++views;
      painted().then(() => {
        if (view === views) settled = true;
      });
    },
    /** Whether a click (a keyboard activation has detail 0) may act. */
    accepts(event) {
      return settled && event.detail <= 1;
    },
  };
}
