// The two-click delete of the lists: the first click arms one row for
// 2,500 ms, a second click on the same row within that time deletes it.
// Only one row is armed at a time; a timer disarms only its own arming, so a
// quick arming of another row (or the same row again) is never cut short.
export const ARM_MS = 2500;

let armed = $state<string | null>(null);
let arming = 0;

export function armedKey(): string | null {
  return armed;
}

/** Handles a click on a delete button; runs `remove` on the confirming click. */
export function deleteClick(key: string, remove: () => void): void {
  if (armed === key) {
    armed = null;
    arming++;
    remove();
    return;
  }
  armed = key;
  const mine = ++arming;
  setTimeout(() => {
    if (arming === mine && armed === key) armed = null;
  }, ARM_MS);
}
