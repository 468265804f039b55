import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { inject } from 'vitest';

import { launchBrowser, type Browser } from './browser';
import { webRoot } from './service';
import { storedSession, type Session } from './session';

export { webRoot };
export const exportDir = join(webRoot, 'out');
export const resultsDir = join(webRoot, 'test-results');

export interface RunningApp {
  /** Origin of the page and the API. */
  baseUrl: string;
  browser: Browser;
  stop(): Promise<void>;
}

/** Opens a fresh browser on the suite's service (started once by the global setup). */
export async function startApp(): Promise<RunningApp> {
  const browser = await launchBrowser();
  return { baseUrl: inject('appOrigin'), browser, stop: () => browser.close() };
}

/** Writes a stored session into the page's origin; takes effect at the next page load. */
export async function storeSession(page: Page, baseUrl: string, session: Session): Promise<void> {
  if (!page.url().startsWith(baseUrl)) await page.goto(`${baseUrl}/macos`);
  await page.evaluate((entries) => {
    for (const [key, value] of Object.entries(entries)) window.localStorage.setItem(key, value);
  }, storedSession(session));
}

/** Forgets everything the page stored (session, theme, dismissals). */
export async function clearStorage(page: Page): Promise<void> {
  if (!page.url().startsWith('http')) return;
  await page.evaluate(() => {
    window.localStorage.clear();
    window.sessionStorage.clear();
  });
}

/**
 * Ends a test's page: forgets what it stored and closes it. Returns the problems recorded up to
 * the test's end; once the session is gone from storage, a request the page had scheduled (a
 * re-read after a live message, say) goes out without it and is refused, which is the teardown's
 * doing, not the test's.
 */
export async function endPage(page: Page, problems: readonly string[]): Promise<string[]> {
  const seen = [...problems];
  await clearStorage(page).catch(() => undefined);
  await page.close();
  return seen;
}

/**
 * Collects what went wrong while the page ran: script errors and answers of 400 and above. A
 * suite that expects none checks the list after each test.
 */
export function recordPageProblems(page: Page): string[] {
  const problems: string[] = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`${response.status()} ${response.url()}`);
  });
  return problems;
}
