// A Svelte store holding one C++ view model. It fetches the model when the
// first subscriber arrives, again on every brightfold://data-changed (a save
// by either window), and, for time-dependent views, on every clock tick.
// Replies that arrive out of order are dropped, so the newest request wins.
import { readable, type Readable } from 'svelte/store';
import { invoke, listen, type ArgsOf, type CommandName, type ResultOf } from './bridge';
import { clock } from './clock';

export interface ViewModelState<T> {
  /** The latest model, or null before the first reply. */
  value: T | null;
  /** The error text of the latest failed fetch, else null. */
  error: string | null;
}

export interface ViewModelOptions {
  /** Re-fetch on each tick of the 30-second clock. */
  followClock?: boolean;
}

export interface ViewModelStore<T> extends Readable<ViewModelState<T>> {
  /** Fetches the model again now. */
  refresh(): void;
}

export function viewModel<C extends CommandName>(
  cmd: C,
  args?: ArgsOf<C>,
  options: ViewModelOptions = {},
): ViewModelStore<ResultOf<C>> {
  type T = ResultOf<C>;
  let refreshNow: () => void = () => {};
  const store = readable<ViewModelState<T>>({ value: null, error: null }, (set, update) => {
    let latest = 0;
    let stopped = false;
    const fetchModel = () => {
      const ticket = ++latest;
      invoke(cmd, args).then(
        (value) => {
          if (!stopped && ticket === latest) set({ value, error: null });
        },
        (err: unknown) => {
          if (stopped || ticket !== latest) return;
          const error = err instanceof Error ? err.message : String(err);
          // Keep showing the last good model; a failed reload changes nothing.
          update((state) => ({ value: state.value, error }));
        },
      );
    };
    refreshNow = fetchModel;
    fetchModel();
    const stopListening = listen('brightfold://data-changed', fetchModel);
    let first = true;
    const stopClock = options.followClock
      ? clock.subscribe(() => {
          // The subscription fires at once with the current value; the model
          // was just fetched, so only later ticks matter.
          if (first) {
            first = false;
            return;
          }
          fetchModel();
        })
      : () => {};
    return () => {
      stopped = true;
      refreshNow = () => {};
      stopListening();
      stopClock();
    };
  });
  return { subscribe: store.subscribe, refresh: () => refreshNow() };
}
