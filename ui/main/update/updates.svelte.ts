// The update state as the main window shows it: one view model, re-read
// whenever the host announces brightfold://update-changed. The state itself
// lives in the C++ side (one per process); these calls only start a check or
// an install, which never fail towards the page.
import { invoke, listen } from '../../shared/bridge';
import type { UpdateView } from '../../generated/contract';

let view = $state<UpdateView | null>(null);
let listening = false;
let latest = 0;

let pending: ReturnType<typeof setTimeout> | null = null;

function apply(ticket: number, v: UpdateView): void {
  if (ticket !== latest) return;
  view = v;
  // While work runs, look again now and then as well: an event sent before
  // the page's event stream was connected is not repeated.
  if (pending === null && (v.status === 'checking' || v.status === 'installing')) {
    pending = setTimeout(() => {
      pending = null;
      refresh();
    }, 1000);
  }
}

function refresh(): void {
  const ticket = ++latest;
  invoke('update_view').then(
    (v) => apply(ticket, v),
    () => {},
  );
}

function ensureListening(): void {
  if (listening) return;
  listening = true;
  listen('brightfold://update-changed', refresh);
  refresh();
}

function run(cmd: 'update_check' | 'update_install'): void {
  ensureListening();
  const ticket = ++latest;
  invoke(cmd).then(
    (v) => apply(ticket, v),
    () => {},
  );
}

export const updates = {
  get view(): UpdateView | null {
    ensureListening();
    return view;
  },
  check: () => run('update_check'),
  install: () => run('update_install'),
};
