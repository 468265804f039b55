import { fileURLToPath } from 'node:url';

import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

const webRoot = fileURLToPath(new URL('.', import.meta.url));

/**
 * The UI kit gallery (preview/) as a page of its own under "/preview/". The browser suite builds
 * it next to its test export (PREVIEW_OUT_DIR); the app's bundle never contains it.
 */
export default defineConfig({
  root: fileURLToPath(new URL('./preview', import.meta.url)),
  base: '/preview/',
  plugins: [react(), tailwindcss()],
  resolve: { alias: { '@': webRoot } },
  build: {
    // Never under out/: whatever lies there is compiled into the desktop app.
    outDir:
      process.env.PREVIEW_OUT_DIR ??
      fileURLToPath(new URL('./test-results/preview', import.meta.url)),
    emptyOutDir: true,
  },
});
