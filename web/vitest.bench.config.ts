import { defineConfig } from 'vitest/config';

// Benchmarks that need the real service and Chromium; run by `make bench`, never by `make test`.
// They print their figures and write them as JSON; they judge nothing.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/bench/**/*.bench.ts'],
    globalSetup: ['e2e/support/global-setup.ts'],
    fileParallelism: false,
    testTimeout: 300_000,
    hookTimeout: 180_000,
  },
});
