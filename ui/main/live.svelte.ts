// Live view models for the main window: a command whose result is re-read
// whenever its arguments change, after every save (brightfold://data-changed,
// or an action of this window that just finished) and on each tick of the
// shared 30-second clock. Replies that arrive out of order are dropped.
import { invoke, listen, type ArgsOf, type CommandName, type ResultOf } from '../shared/bridge';
import { clock } from '../shared/clock';

let version = $state(0);
let listening = false;

/** Marks the document as changed; every live model fetches again. */
export function documentChanged(): void {
  version++;
}

function ensureListening(): void {
  if (listening) return;
  listening = true;
  listen('brightfold://data-changed', documentChanged);
  let first = true;
  clock.subscribe(() => {
    if (first) {
      first = false;
      return;
    }
    documentChanged();
  });
}

export interface Live<T> {
  readonly value: T | null;
  readonly error: string | null;
}

/** Must be called while a component initialises. */
export function live<C extends CommandName>(cmd: C, args: () => ArgsOf<C> | null): Live<ResultOf<C>> {
  type T = ResultOf<C>;
  ensureListening();
  let value = $state<T | null>(null);
  let error = $state<string | null>(null);
  let latest = 0;
  $effect(() => {
    void version;
    const a = args();
    if (a === null) return;
    const ticket = ++latest;
    invoke(cmd, a).then(
      (v) => {
        if (ticket === latest) {
          value = v;
          error = null;
        }
      },
      (err: unknown) => {
        if (ticket === latest) error = err instanceof Error ? err.message : String(err);
      },
    );
  });
  return {
    get value() {
      return value;
    },
    get error() {
      return error;
    },
  };
}

/**
 * Runs one action command and refreshes the live models. Returns the error
 * text when it failed, else null.
 */
export async function act<C extends CommandName>(cmd: C, args?: ArgsOf<C>): Promise<string | null> {
  try {
    await invoke(cmd, args);
    return null;
  } catch (err) {
    return err instanceof Error ? err.message : String(err);
  } finally {
    documentChanged();
  }
}
