import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { endPage, recordPageProblems, startApp, type RunningApp } from './support/app';

// Screenshots are for looking at, not for the repository.
const SHOTS_DIR = process.env.ONBOARDING_SHOTS_DIR ?? '/tmp';

let app: RunningApp;
let page: Page;
let problems: string[];

beforeAll(async () => {
  app = await startApp();
});

afterAll(async () => {
  await app?.stop();
});

beforeEach(async () => {
  page = await app.browser.context.newPage();
  problems = recordPageProblems(page);
});

afterEach(async () => {
  expect(await endPage(page, problems)).toEqual([]);
});

const pathname = () => new URL(page.url()).pathname;
const address = () => {
  const url = new URL(page.url());
  return `${url.pathname}${url.search}`;
};
const counter = () => page.getByTestId('tour-counter');
const tourButton = (name: string) =>
  page.locator('[data-tour-card]').getByRole('button', { name, exact: true });

/** A new account made the way a person makes one: through the sign-up form. */
async function signUp(): Promise<void> {
  const token = page.waitForResponse((r) => r.url().endsWith('/api/captcha/token/'));
  await page.goto(`${app.baseUrl}/signup`);
  await token;
  await page.getByLabel('Email').fill(`first-run-${Date.now()}-${Math.random()}@example.test`);
  await page.getByLabel('Password', { exact: true }).fill('password123');
  await page.getByLabel('Confirm Password').fill('password123');
  await page.getByRole('button', { name: 'Create Account' }).click();
  await page.waitForURL((url) => url.pathname === '/onboarding', { timeout: 10_000 });
  await expect.poll(() => page.getByRole('heading', { name: /Welcome to/ }).count()).toBe(1);
}

/** The signed-in user as the service holds it now. */
function serviceUser(): Promise<{ onboarding_completed: boolean; use_areas: boolean | null }> {
  return page.evaluate(async () => {
    const response = await fetch(`${window.location.origin}/api/auth/profile/`, {
      headers: { Authorization: `Bearer ${window.localStorage.getItem('access_token')}` },
    });
    const body = (await response.json()) as {
      user: { onboarding_completed: boolean; use_areas: boolean | null };
    };
    return body.user;
  });
}

const runningRows = () => page.locator('[data-slot="activities-view"] [data-running="true"]');

describe('the first run of a new account', () => {
  it('skips the question, lands on /track and starts a timer', async () => {
    await signUp();
    await expect.poll(() => page.getByTestId('area-chip').count()).toBe(5);
    await page.screenshot({ path: `${SHOTS_DIR}/onboarding-light.png` });
    await page.getByRole('button', { name: 'Skip' }).click();
    await page.waitForURL((url) => url.pathname === '/track', { timeout: 10_000 });
    expect((await serviceUser()).onboarding_completed).toBe(true);

    const row = page.locator('[data-slot="activities-view"] [data-activity-id]').first();
    await row.waitFor();
    await row.click();
    await expect.poll(() => runningRows().count(), { timeout: 10_000 }).toBeGreaterThan(0);

    // Onboarding is over: the question sends the user back to the track screen.
    await page.goto(`${app.baseUrl}/onboarding`);
    await page.waitForURL((url) => url.pathname === '/track', { timeout: 10_000 });
  });

  it('continues with areas through the areas steps and every later built step, ending on /track, onboarded', async () => {
    await signUp();
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.waitForURL((url) => url.pathname === '/settings/areas', { timeout: 10_000 });
    expect(address()).toBe('/settings/areas?tour=onboarding&offset=0&total=10');
    await expect.poll(() => counter().textContent()).toBe('1 / 10');
    expect((await serviceUser()).use_areas).toBe(true);
    await tourButton('Next').click();
    await expect.poll(() => counter().textContent()).toBe('2 / 10');
    await tourButton('Continue to Activities').click();

    await page.waitForURL((url) => url.pathname === '/settings/activities', { timeout: 10_000 });
    expect(address()).toBe('/settings/activities?tour=onboarding&offset=2&total=10');
    await expect.poll(() => counter().textContent()).toBe('3 / 10');
    await tourButton('Next').click();
    await expect.poll(() => counter().textContent()).toBe('4 / 10');
    await tourButton('Next').click();
    await expect.poll(() => counter().textContent()).toBe('5 / 10');
    await tourButton('Continue').click();

    await page.waitForURL((url) => url.pathname === '/track', { timeout: 10_000 });
    await expect.poll(() => counter().textContent()).toBe('6 / 10');
    // The first track step starts a timer by itself.
    await expect.poll(() => runningRows().count(), { timeout: 10_000 }).toBeGreaterThan(0);
    await tourButton('Next').click();
    await expect.poll(() => counter().textContent()).toBe('7 / 10');
    await tourButton('Continue').click();

    await page.waitForURL((url) => url.pathname === '/history', { timeout: 10_000 });
    expect(address()).toBe('/history?tour=onboarding&offset=7&total=10');
    await expect.poll(() => counter().textContent(), { timeout: 10_000 }).toBe('8 / 10');
    await tourButton('Next').click();
    await expect.poll(() => counter().textContent()).toBe('9 / 10');
    await tourButton('Continue').click();

    await page.waitForURL((url) => url.pathname === '/statistics', { timeout: 10_000 });
    expect(address()).toBe('/statistics?tour=onboarding&offset=9&total=10');
    await expect.poll(() => counter().textContent(), { timeout: 10_000 }).toBe('10 / 10');
    await tourButton('Go to Profile').click();

    // The end of the chain completes onboarding; the profile's own stop returns to the track screen.
    await page.waitForURL((url) => url.pathname === '/profile', { timeout: 10_000 });
    await expect.poll(async () => (await serviceUser()).onboarding_completed).toBe(true);
    await expect.poll(() => counter().textContent(), { timeout: 10_000 }).toBe('1 / 1');
    await tourButton('Got it!').click();
    await page.waitForURL((url) => url.pathname === '/track', { timeout: 10_000 });
    expect(await page.getByTestId('guided-tour').count()).toBe(0);
  }, 120_000);

  it('turns areas off: the tour counts 8 and skipping it ends onboarding on /track', async () => {
    await signUp();
    await page.getByRole('switch', { name: 'Use Life Areas' }).click();
    await expect
      .poll(() =>
        page.getByText("they just won't be grouped into categories", { exact: false }).count(),
      )
      .toBe(1);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    await page.screenshot({ path: `${SHOTS_DIR}/onboarding-dark-off.png` });
    await page.getByRole('button', { name: 'Continue' }).click();

    await page.waitForURL((url) => url.pathname === '/settings/activities', { timeout: 10_000 });
    expect(address()).toBe('/settings/activities?tour=onboarding&offset=0&total=8');
    await expect.poll(() => counter().textContent()).toBe('1 / 8');
    expect(await page.getByTestId('tab-areas').count()).toBe(0);
    await tourButton('Skip tour').click();
    await page.waitForURL((url) => url.pathname === '/track', { timeout: 10_000 });
    const user = await serviceUser();
    expect(user).toMatchObject({ onboarding_completed: true, use_areas: false });

    // Without areas the track screen offers no "By Area" view and settings have no areas tab.
    await page.getByRole('button', { name: /^View: / }).click();
    const menu = page.getByRole('menu');
    await expect.poll(() => menu.getByText('A-Z').count()).toBe(1);
    expect(await menu.getByText('By Area').count()).toBe(0);
    await page.keyboard.press('Escape');
    await page.goto(`${app.baseUrl}/settings`);
    await page.waitForURL((url) => url.pathname === '/settings/activities', { timeout: 10_000 });
    await page.getByTestId('tab-activities').waitFor();
    expect(await page.getByTestId('tab-areas').count()).toBe(0);
  });

  it('keeps the user on the question with usable buttons when skipping fails', async () => {
    await signUp();
    await page.route('**/api/auth/complete-onboarding/', (route) =>
      route.fulfill({ status: 500, body: '{"detail":"down"}', contentType: 'application/json' }),
    );
    await page.getByRole('button', { name: 'Skip' }).click();
    await expect
      .poll(() => page.getByText('Could not save your choice. Please try again.').count())
      .toBe(1);
    expect(pathname()).toBe('/onboarding');
    expect(await page.getByRole('button', { name: 'Skip' }).isEnabled()).toBe(true);
    expect(await page.getByRole('button', { name: 'Continue' }).isEnabled()).toBe(true);
    expect((await serviceUser()).onboarding_completed).toBe(false);
    const refused = problems.findIndex((problem) => problem.startsWith('500 '));
    expect(refused).toBeGreaterThanOrEqual(0);
    problems.splice(refused, 1);
  });
});
