/**
 * Drives tracking from inside a page through the service's public API, with the page's own
 * stored session, and watches the sidebar's running dot: what a second device would change and
 * what a person would see.
 */
import type { Page } from 'playwright-core';

import type { RunningApp } from './app';

declare global {
  interface Window {
    dotChanges?: { running: boolean; at: number }[];
  }
}

/** Records, from before any page script runs, each time the running dot appears or goes. */
export async function recordRunningDot(page: Page): Promise<void> {
  await page.addInitScript(() => {
    window.dotChanges = [];
    let running = false;
    new MutationObserver(() => {
      const now = document.querySelector('[data-testid="tracking-dot"]') !== null;
      if (now === running) return;
      running = now;
      window.dotChanges?.push({ running, at: performance.timeOrigin + performance.now() });
    }).observe(document, { childList: true, subtree: true });
  });
}

/** Sends one tracking call from the page; answers the wall-clock time it was sent. */
export function trackFromPage(
  page: Page,
  path: 'start/' | 'stop/' | 'switch/',
  activityId?: number,
): Promise<number> {
  return page.evaluate(
    async ({ path, activityId }) => {
      const token = window.localStorage.getItem('access_token');
      const base = `${window.location.origin}/api/time-tracking/`;
      const sentAt = performance.timeOrigin + performance.now();
      const response = await fetch(base + path, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
        body: activityId === undefined ? undefined : JSON.stringify({ activity_id: activityId }),
      });
      if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
      return sentAt;
    },
    { path, activityId },
  );
}

/** The id of one trackable activity of the page's account. */
export function firstTrackableActivity(page: Page): Promise<number> {
  return page.evaluate(async () => {
    const token = window.localStorage.getItem('access_token');
    const response = await fetch(`${window.location.origin}/api/activities/`, {
      headers: { Authorization: `Bearer ${token}` },
    });
    const body = (await response.json()) as
      { id: number; trackable: boolean }[] | { results: { id: number; trackable: boolean }[] };
    const list = Array.isArray(body) ? body : body.results;
    const activity = list.find((item) => item.trackable);
    if (!activity) throw new Error('the account has no trackable activity');
    return activity.id;
  });
}

/** Waits until the page's dot shows `running` after `since`; answers when it changed. */
export async function dotChangedAfter(
  page: Page,
  running: boolean,
  since: number,
): Promise<number> {
  const handle = await page.waitForFunction(
    ({ running, since }) =>
      window.dotChanges?.find((change) => change.running === running && change.at >= since)?.at ??
      false,
    { running, since },
    { polling: 'raf', timeout: 10_000 },
  );
  return (await handle.jsonValue()) as number;
}

/** A new tab on a signed-in screen with the sidebar, recording its running dot. */
export async function openSignedInPage(app: RunningApp, path = '/profile'): Promise<Page> {
  const page = await app.browser.context.newPage();
  await recordRunningDot(page);
  await page.goto(`${app.baseUrl}${path}`);
  await page.getByTestId('desktop-sidebar').waitFor();
  return page;
}
