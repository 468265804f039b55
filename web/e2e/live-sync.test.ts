import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startApp, storeSession, type RunningApp } from './support/app';
import { createAccount } from './support/session';
import {
  dotChangedAfter,
  firstTrackableActivity,
  openSignedInPage,
  trackFromPage,
} from './support/tracking';

let app: RunningApp;
let first: Page;
let second: Page;

beforeAll(async () => {
  app = await startApp();
  const session = await createAccount(app.baseUrl);
  const setup = await app.browser.context.newPage();
  await storeSession(setup, app.baseUrl, session);
  await setup.close();
  first = await openSignedInPage(app);
  second = await openSignedInPage(app);
});

afterAll(async () => {
  await app?.stop();
});

describe('two pages of the same account', () => {
  it('a timer started in one runs in the other, and stopping it there stops it in the first', async () => {
    const activity = await firstTrackableActivity(first);

    const started = await trackFromPage(first, 'start/', activity);
    await dotChangedAfter(second, true, started);
    await dotChangedAfter(first, true, started);

    const stopped = await trackFromPage(second, 'stop/');
    await dotChangedAfter(first, false, stopped);
    await dotChangedAfter(second, false, stopped);
    expect(await first.getByTestId('tracking-dot').count()).toBe(0);
  });

  it('a page opened while a timer runs shows it and follows its stop', async () => {
    const activity = await firstTrackableActivity(first);
    await trackFromPage(first, 'start/', activity);
    const third = await openSignedInPage(app);
    await third.getByTestId('tracking-dot').waitFor();

    const stopped = await trackFromPage(first, 'stop/');
    await dotChangedAfter(third, false, stopped);
    await third.close();
  });
});
