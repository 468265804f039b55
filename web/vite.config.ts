import { fileURLToPath } from 'node:url';

import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { visualizer } from 'rollup-plugin-visualizer';
import { defineConfig } from 'vitest/config';

import { chunkReport } from './tools/chunk-report';
import { fontPreload } from './tools/font-preload';
import { staticExport } from './tools/static-export';

const root = fileURLToPath(new URL('.', import.meta.url));

// Unit tests run in one fixed zone with daylight saving time, whatever the machine says, so
// day keys and local formatting are the same everywhere. Set before the test workers start,
// which inherit it.
if (process.env.VITEST) process.env.TZ = 'Europe/Berlin';

// Screen chunks would all be called "page-<hash>.js"; name them after their route instead
// ("settings-areas-<hash>.js") so the bundle listing reads like the route table.
function chunkName(chunk: { name: string; facadeModuleId: string | null }): string {
  const screen = chunk.facadeModuleId?.match(/\/app\/(?:(.+)\/)?page\.tsx$/);
  if (!screen) return chunk.name;
  return screen[1]?.replaceAll('/', '-') ?? 'start';
}

// Every production build leaves a per-chunk size report (raw, gzip and brotli) under the
// project's build/ folder, so a chunk that grows shows up in review rather than in the field.
const bundleReport = fileURLToPath(new URL('../build/web-bundle/', import.meta.url));

export default defineConfig({
  root,
  // Absolute asset URLs: the desktop host serves the export at velmora://localhost/ and answers
  // unknown paths with index.html, so assets must resolve the same from every route.
  base: '/',
  plugins: [
    react(),
    tailwindcss(),
    staticExport(),
    // The Latin cut of the text face: every screen's first text is set in it.
    fontPreload([/inter-latin-wght-normal-[\w-]+\.woff2$/]),
    !process.env.VITEST && [
      visualizer({
        filename: `${bundleReport}chunks.html`,
        template: 'treemap',
        title: 'Velmora web client chunks',
        gzipSize: true,
        brotliSize: true,
      }),
      chunkReport(bundleReport),
    ],
  ],
  resolve: {
    alias: { '@': root },
  },
  server: {
    port: 3002,
    strictPort: true,
  },
  build: {
    outDir: 'out',
    emptyOutDir: true,
    rollupOptions: {
      output: {
        chunkFileNames: (chunk) => `assets/${chunkName(chunk)}-[hash].js`,
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['{app,core,components}/**/*.test.{ts,tsx}'],
    setupFiles: ['./test-setup.ts'],
  },
});
