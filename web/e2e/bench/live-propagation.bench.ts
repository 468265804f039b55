/**
 * Propagation of the running state between two pages of one account through the real service on
 * loopback: from the moment the first page sends a start (or stop) to the moment the second
 * page's running dot changes. Prints median and p99 and writes them to $BENCH_OUT when set.
 */
import { writeFile } from 'node:fs/promises';

import type { Page } from 'playwright-core';
import { afterAll, beforeAll, it } from 'vitest';

import { startApp, storeSession, type RunningApp } from '../support/app';
import { createAccount } from '../support/session';
import {
  dotChangedAfter,
  firstTrackableActivity,
  openSignedInPage,
  trackFromPage,
} from '../support/tracking';

const CHANGES = 50;

let app: RunningApp;
let sender: Page;
let receiver: Page;

beforeAll(async () => {
  app = await startApp();
  const session = await createAccount(app.baseUrl);
  const setup = await app.browser.context.newPage();
  await storeSession(setup, app.baseUrl, session);
  await setup.close();
  sender = await openSignedInPage(app);
  receiver = await openSignedInPage(app);
});

afterAll(async () => {
  await app?.stop();
});

function percentile(sorted: number[], p: number): number {
  const index = Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1);
  return sorted[Math.max(0, index)] ?? NaN;
}

it(`propagates ${CHANGES} changes of the running state`, async () => {
  const activity = await firstTrackableActivity(sender);
  const delays: number[] = [];
  for (let i = 0; i < CHANGES; i += 1) {
    const running = i % 2 === 0;
    const sentAt = await trackFromPage(sender, running ? 'start/' : 'stop/', activity);
    const seenAt = await dotChangedAfter(receiver, running, sentAt);
    delays.push(seenAt - sentAt);
  }
  const sorted = [...delays].sort((a, b) => a - b);
  const result = {
    changes: CHANGES,
    median_ms: Number(percentile(sorted, 50).toFixed(1)),
    p99_ms: Number(percentile(sorted, 99).toFixed(1)),
    max_ms: Number((sorted.at(-1) ?? NaN).toFixed(1)),
  };
  console.log(
    `live propagation page to page: median ${result.median_ms} ms, p99 ${result.p99_ms} ms, ` +
      `max ${result.max_ms} ms over ${CHANGES} changes (target p99 < 100 ms)`,
  );
  if (process.env.BENCH_OUT) await writeFile(process.env.BENCH_OUT, JSON.stringify(result));
});
