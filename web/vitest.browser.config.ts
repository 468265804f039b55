import { defineConfig } from 'vitest/config';

// The browser suites drive Debian's Chromium against a test export served by the real local
// service (started once in the global setup); they run in Node, one file at a time, since each
// file starts its own browser.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.test.ts'],
    globalSetup: ['e2e/support/global-setup.ts'],
    // Every screen a suite visits is checked for accessibility after the test that visited it.
    setupFiles: ['e2e/support/accessibility-setup.ts'],
    fileParallelism: false,
    testTimeout: 30_000,
    // What a page shows after a click can take seconds on a busy machine; polls wait that long.
    expect: { poll: { timeout: 10_000 } },
    hookTimeout: 120_000,
  },
});
