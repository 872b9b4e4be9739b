// Live view models, the one way a page shows what the C++ side computes: a
// command whose result is read again whenever its arguments change and
// whenever the document may have changed (brightfold://data-changed from a
// save by either window, an action of this page that just finished, each tick
// of the shared 30-second clock), or, for a model that follows something else,
// on the events it names. Replies that arrive out of order are dropped.
import { invoke, listen, type ArgsOf, type BrightfoldEvent, type CommandName, type ResultOf } from './bridge';
import { clock } from './clock';

let version = $state(0);
let listening = false;

/** Marks the document as changed; every model that follows it fetches again. */
export function documentChanged(): void {
  version++;
}

function followDocument(): void {
  if (listening) return;
  listening = true;
  listen('brightfold://data-changed', documentChanged);
  let first = true;
  clock.subscribe(() => {
    // The subscription fires at once with the current value; only later
    // ticks are news.
    if (first) {
      first = false;
      return;
    }
    documentChanged();
  });
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

export interface Live<T> {
  /** The latest model, or null before the first reply. */
  readonly value: T | null;
  /** The error text of the latest failed fetch, else null; the last good model stays. */
  readonly error: string | null;
  /** Fetches the model again now. */
  refresh(): void;
  /** Takes the model from another command's reply (an action that answers with it). */
  follow(reply: Promise<T>): void;
}

export interface LiveOptions<T> {
  /** Fetch again on these events instead of on every change of the document. */
  events?: readonly BrightfoldEvent[];
  /**
   * While this holds for the latest model, look again after a second as well:
   * work under way may end before the page's event stream is connected.
   */
  again?: (value: T) => boolean;
}

/** Must be called while a component initialises, or inside `$effect.root`. */
export function live<C extends CommandName>(
  cmd: C,
  args: () => ArgsOf<C> | null,
  options: LiveOptions<ResultOf<C>> = {},
): Live<ResultOf<C>> {
  type T = ResultOf<C>;
  const events = options.events;
  if (!events) followDocument();
  let value = $state<T | null>(null);
  let error = $state<string | null>(null);
  let nudges = $state(0);
  let latest = 0;
  let lookAgain: ReturnType<typeof setTimeout> | null = null;

  const take = (ticket: number, v: T) => {
    if (ticket !== latest) return;
    value = v;
    error = null;
    if (lookAgain === null && options.again?.(v)) {
      lookAgain = setTimeout(() => {
        lookAgain = null;
        nudges++;
      }, 1000);
    }
  };
  const follow = (reply: Promise<T>) => {
    const ticket = ++latest;
    reply.then(
      (v) => take(ticket, v),
      (err: unknown) => {
        if (ticket === latest) error = errorText(err);
      },
    );
  };

  if (events) {
    $effect(() => {
      const stops = events.map((event) => listen(event, () => nudges++));
      return () => stops.forEach((stop) => stop());
    });
  }
  $effect(() => {
    if (!events) void version;
    void nudges;
    const a = args();
    if (a === null) return;
    follow(invoke(cmd, a));
  });
  return {
    get value() {
      return value;
    },
    get error() {
      return error;
    },
    refresh: () => {
      nudges++;
    },
    follow,
  };
}

/**
 * Runs one action command and refreshes the models that follow the document.
 * Returns the error text when it failed, else null.
 */
export async function act<C extends CommandName>(cmd: C, args?: ArgsOf<C>): Promise<string | null> {
  try {
    await invoke(cmd, args);
    return null;
  } catch (err) {
    return errorText(err);
  } finally {
    documentChanged();
  }
}
