// Local storage access that never throws: a page whose storage is disabled,
// full or denied keeps working for the current run.

function storageArea() {
  try {
    return window.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readStored(key) {
  try {
    return storageArea()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Returns whether the value was written. */
export function writeStored(key, value) {
  try {
    const area = storageArea();
    if (!area) return false;
    area.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}
