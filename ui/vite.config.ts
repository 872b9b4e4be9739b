// Builds the two pages (main window and popover) into dist/, with relative
// asset paths so the same files load from the desktop's custom URI scheme, from
// the dev transport's HTTP server, and from the executable's embedded copy.
//
// Vite 6 with the Svelte plugin 5 is the newest line that runs on the Node.js
// 18 of Debian 12 and Ubuntu 24.04. The plugin must not be older than 5: the
// 4 line had esbuild strip the TypeScript of `.svelte.ts` modules before
// Svelte compiled them, and esbuild drops a bare read such as `void version;`
// (main/live.svelte.ts), so the live models stopped re-reading after a save.
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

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
        index: decodeURIComponent(new URL('./index.html', import.meta.url).pathname),
        popover: decodeURIComponent(new URL('./popover.html', import.meta.url).pathname),
      },
    },
  },
});
