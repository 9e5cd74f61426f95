// One intended press, one step. A view that replaces the one under the
// pointer puts its own buttons where the old ones were: the second click of
// a double click, or a click the user aimed at the old view that arrives
// after it was replaced (the window holds input back while the core imports),
// would land on them and act at once: leave the import result before it was
// read, or skip a step. Presses on view-changing controls therefore count
// only as the first click of a series, and only when made after the view
// changed: an event carries the time the user pressed, not the time it
// arrives. Whether the new view has been painted yet does not matter: on a
// busy machine its paint can be reported long after it is there to press,
// and that press may be the user's only one.

export function createPressGuard() {
  let changedAt = -Infinity;
  return {
    /** Call whenever a new view replaces the old one. */
    viewChanged() {
      changedAt = performance.now();
    },
    /** Whether a click (a keyboard activation has detail 0) may act. */
    accepts(event) {
      return event.detail <= 1 && event.timeStamp >= changedAt;
    },
  };
}
