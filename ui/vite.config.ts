// Builds the two pages (main window and popover) into dist/, with relative
// asset paths so the same files load from the desktop's custom URI scheme, from
// the dev transport's HTTP server, and from the executable's embedded copy.
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { resolve } from 'node:path';

export default defineConfig({
  base: './',
  plugins: [svelte()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2020',
    // Everything is embedded in the executable: no inlined data URLs that a
    // content policy would have to allow, and no source maps to ship.
    assetsInlineLimit: 0,
    sourcemap: false,
    rollupOptions: {
      input: {
        index: resolve(__dirname, 'index.html'),
        popover: resolve(__dirname, 'popover.html'),
      },
    },
  },
});
