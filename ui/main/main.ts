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

void startPage().finally(() => {
  const target = document.getElementById('app');
  if (!target) return;
  mount(App, {
    target,
    props: {
      onready: () => {
        window.__brightfoldFirstRender = performance.now();
        document.documentElement.dataset.ready = 'true';
      },
    },
  });
});
