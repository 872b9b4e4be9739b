// Popover page start: mount the panel, then announce the page so the host runs
// the popover's start duties (hotkey push, monthly recap, Stripe sync) and its
// hourly timer. The document itself lives on the C++ side.
import '../styles/app.css';
import { mount } from 'svelte';
import { invoke } from '../shared/bridge';
import Popover from './Popover.svelte';

const target = document.getElementById('app');
if (target) {
  mount(Popover, { target });
}

invoke('page_ready', { page: 'popover' }).catch(() => {
  // The duties are the host's; a failure here never disturbs the panel.
});
