// The update state as the main window shows it: one live model, read again
// whenever the host announces brightfold://update-changed (and now and then
// while a check or an install runs). The state itself lives in the C++ side
// (one per process); these calls only start a check or an install, which
// never fail towards the page and answer with the new state.
import { invoke } from '../../shared/bridge';
import { live, type Live } from '../../shared/live.svelte';
import type { UpdateView } from '../../generated/contract';

// Started with the module, outside any component: the row and the header
// both read it, and it lives as long as the page.
let model: Live<UpdateView> | null = null;
$effect.root(() => {
  model = live('update_view', () => ({}), {
    events: ['brightfold://update-changed'],
    again: (v) => v.status === 'checking' || v.status === 'installing',
  });
});

function run(cmd: 'update_check' | 'update_install'): void {
  model!.follow(invoke(cmd));
}

export const updates = {
  get view(): UpdateView | null {
    return model!.value;
  },
  check: () => run('update_check'),
  install: () => run('update_install'),
};
