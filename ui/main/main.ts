import '../styles/app.css';
import './main.css';
import { mount } from 'svelte';
import App from './App.svelte';
import { startPage } from './page';

declare global {
  interface Window {
    /** Milliseconds from navigation start to the first complete dashboard. */
    __brightfoldFirstRender?: number;
  }
}

// The theme read and the dashboard's first view model travel side by side;
// the dashboard shows nothing until its model arrives, by which time the
// theme is normally in place.
void startPage();
const target = document.getElementById('app');
if (target) {
  mount(App, {
    target,
    props: {
      onready: () => {
        window.__brightfoldFirstRender = performance.now();
        document.documentElement.dataset.ready = 'true';
      },
    },
  });
}
