// The page's shared clock: the C++ side's current time (command clock_now),
// read when the module loads and again every 30 seconds. Views whose figures
// depend on the time re-read their view models on each tick.
import { readable, get } from 'svelte/store';
import { invoke } from './bridge';

export const CLOCK_INTERVAL_MS = 30_000;

async function readClock(set: (ms: number) => void): Promise<void> {
  try {
    const ms = await invoke('clock_now');
    if (typeof ms === 'number' && Number.isFinite(ms)) set(ms);
  } catch {
    // A missed tick is harmless: the next one comes in 30 seconds.
  }
}

/** Milliseconds since the epoch, as the C++ side sees them; moves every 30 s. */
export const clock = readable<number>(Date.now(), (set) => {
  void readClock(set);
  const timer = setInterval(() => void readClock(set), CLOCK_INTERVAL_MS);
  return () => clearInterval(timer);
});

/** The clock's current value. */
export function clockNow(): number {
  return get(clock);
}
