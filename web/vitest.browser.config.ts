import { defineConfig } from 'vitest/config';

// The browser suites drive Debian's Chromium against the built export; they run in Node, one
// file at a time, since each file starts its own browser.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.test.ts'],
    fileParallelism: false,
    testTimeout: 30_000,
    hookTimeout: 60_000,
  },
});
