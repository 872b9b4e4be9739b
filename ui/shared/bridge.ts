// The command bridge between a page and the C++ side.
//
// invoke(cmd, args) sends a command with named arguments and resolves with its
// JSON result, or rejects with a BridgeError carrying the command's plain error
// text. listen(event, cb) calls cb whenever the host emits the named event
// (events carry no payload).
//
// Two transports speak the same contract (see docs/bridge.md):
//  - the desktop web view: the WebKit script message handler "brightfold",
//    whose postMessage answers with a reply envelope, and events delivered by
//    the host calling window.__brightfoldDispatch(name);
//  - the dev transport of brightfold-dev: POST /bridge/invoke and a
//    server-sent event stream at /bridge/events, both authorised by the
//    per-run token that arrives in the page URL as #token=...

export type BrightfoldEvent =
  | 'brightfold://data-changed'
  | 'brightfold://add-income'
  | 'brightfold://add-payment'
  | 'brightfold://share'
  | 'brightfold://update-changed';

export const KNOWN_EVENTS: readonly BrightfoldEvent[] = [
  'brightfold://data-changed',
  'brightfold://add-income',
  'brightfold://add-payment',
  'brightfold://share',
  'brightfold://update-changed',
];

import type { Commands } from '../generated/contract';

export type Args = Record<string, unknown>;

/** The name of a command the C++ side registers. */
export type CommandName = keyof Commands;
/** What a command answers with. */
export type ResultOf<C extends CommandName> = Commands[C]['result'];
/**
 * What a command takes. The host keeps its default for any key left out or
 * null (at any depth), so every key may be omitted.
 */
export type ArgsOf<C extends CommandName> = Loose<Commands[C]['args']>;
type Loose<T> = T extends readonly (infer U)[]
  ? Loose<U>[]
  : T extends object
    ? { [K in keyof T]?: Loose<T[K]> | null }
    : T;

/** A command's error reply: `message` is the command's error text as sent. */
export class BridgeError extends Error {
  constructor(message: string, readonly command: string) {
    super(message);
    this.name = 'BridgeError';
  }
}

type ReplyEnvelope = { ok: true; value?: unknown } | { ok: false; error?: unknown };

interface WebKitHandler {
  postMessage(message: string | { cmd: string; args: Args }): Promise<unknown> | unknown;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, WebKitHandler | undefined> };
    __brightfoldDispatch?: (name: string) => void;
  }
}

const listeners = new Map<string, Set<() => void>>();

function dispatch(name: string): void {
  const set = listeners.get(name);
  if (!set) return;
  for (const cb of [...set]) {
    try {
      cb();
    } catch (err) {
      // One faulty listener must not keep the others from hearing the event.
      console.error(err);
    }
  }
}

function webkitHandler(): WebKitHandler | undefined {
  return window.webkit?.messageHandlers?.brightfold;
}

/** The dev transport's token, taken from the page URL (#token=...). */
function devToken(): string {
  const hash = window.location.hash.replace(/^#/, '');
  return new URLSearchParams(hash).get('token') ?? '';
}

function readEnvelope(cmd: string, reply: unknown): unknown {
  let envelope: unknown = reply;
  if (typeof reply === 'string') {
    try {
      envelope = JSON.parse(reply);
    } catch {
      throw new BridgeError('malformed reply from the host', cmd);
    }
  }
  if (envelope === null || typeof envelope !== 'object' || !('ok' in envelope)) {
    throw new BridgeError('malformed reply from the host', cmd);
  }
  const e = envelope as ReplyEnvelope;
  if (e.ok) return e.value ?? null;
  throw new BridgeError(typeof e.error === 'string' ? e.error : String(e.error), cmd);
}

async function invokeWebKit(handler: WebKitHandler, cmd: string, args: Args): Promise<unknown> {
  let reply: unknown;
  try {
    // JSON text both ways: the host reads and writes it without building
    // script objects of its own.
    reply = await handler.postMessage(JSON.stringify({ cmd, args }));
  } catch (err) {
    throw new BridgeError(err instanceof Error ? err.message : String(err), cmd);
  }
  return readEnvelope(cmd, reply);
}

async function invokeHttp(cmd: string, args: Args): Promise<unknown> {
  let response: Response;
  try {
    response = await fetch('/bridge/invoke', {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        'X-Brightfold-Token': devToken(),
      },
      body: JSON.stringify({ cmd, args }),
      cache: 'no-store',
      credentials: 'same-origin',
    });
  } catch (err) {
    throw new BridgeError(`bridge unreachable: ${err instanceof Error ? err.message : String(err)}`, cmd);
  }
  const text = await response.text();
  if (!response.ok) throw new BridgeError(text, cmd);
  if (text.trim() === '') return null;
  try {
    return JSON.parse(text);
  } catch {
    throw new BridgeError('malformed reply from the host', cmd);
  }
}

/**
 * Calls a C++ command. Resolves with its JSON result (null for "nothing"),
 * typed by the command's name.
 */
export function invoke<C extends CommandName>(cmd: C, args: ArgsOf<C> = {} as ArgsOf<C>): Promise<ResultOf<C>> {
  const handler = webkitHandler();
  const sent = args as Args;
  const pending = handler ? invokeWebKit(handler, cmd, sent) : invokeHttp(cmd, sent);
  return pending as Promise<ResultOf<C>>;
}

let eventSource: EventSource | null = null;

function connectDevEvents(): void {
  if (eventSource) return;
  // An event source cannot send headers, so the token travels as a cookie
  // scoped to the stream's path.
  document.cookie = `brightfold_token=${encodeURIComponent(devToken())}; path=/bridge/events; SameSite=Strict`;
  const source = new EventSource('/bridge/events');
  eventSource = source;
  let connectedBefore = false;
  source.onopen = () => {
    // Events sent while the stream was down are lost; a reconnect therefore
    // counts as a data change so that every view re-reads what it shows.
    if (connectedBefore) dispatch('brightfold://data-changed');
    connectedBefore = true;
  };
  // Event names arrive either as the data of unnamed messages or as named
  // server-sent events; both are delivered.
  source.onmessage = (message: MessageEvent<string>) => dispatch(message.data.trim());
  for (const name of KNOWN_EVENTS) {
    source.addEventListener(name, () => dispatch(name));
  }
}

function ensureEventTransport(): void {
  if (webkitHandler()) {
    window.__brightfoldDispatch = dispatch;
  } else {
    connectDevEvents();
  }
}

/**
 * Calls cb each time the host emits `event`. Returns a function that stops
 * listening.
 */
export function listen(event: BrightfoldEvent | string, cb: () => void): () => void {
  ensureEventTransport();
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  set.add(cb);
  return () => {
    set?.delete(cb);
  };
}

// The desktop host may dispatch before any listener is registered; install
// the entry point at once so no event hits an undefined function.
if (typeof window !== 'undefined' && webkitHandler()) {
  window.__brightfoldDispatch = dispatch;
}
