import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { clearStorage, resultsDir, startApp, storeSession, type RunningApp } from './support/app';
import { createAccount, type Session } from './support/session';

let app: RunningApp;
let page: Page;
let session: Session;

beforeAll(async () => {
  app = await startApp();
  session = await createAccount(app.baseUrl);
  await mkdir(resultsDir, { recursive: true });
});

afterAll(async () => {
  await app?.stop();
});

beforeEach(async () => {
  page = await app.browser.context.newPage();
});

afterEach(async () => {
  await clearStorage(page).catch(() => undefined);
  await page.close();
});

const url = (path: string) => `${app.baseUrl}${path}`;
const pathname = () => new URL(page.url()).pathname;
const shot = (name: string) => page.screenshot({ path: join(resultsDir, `${name}.png`) });
const text = (value: string) => page.getByText(value, { exact: true });

async function waitForPath(path: string) {
  await page.waitForURL((address) => address.pathname === path, { timeout: 10_000 });
}

/** Opens the sign-up page once its captcha token has arrived. */
async function openSignUp() {
  const token = page.waitForResponse((r) => r.url().endsWith('/api/captcha/token/'));
  await page.goto(url('/signup'));
  await token;
}

async function fillSignUp(email: string, password: string, confirm: string) {
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(password);
  await page.getByLabel('Confirm Password').fill(confirm);
  await page.getByRole('button', { name: 'Create Account' }).click();
}

describe('sign-up', () => {
  it.each([
    ['seven-character password', 'passwor', 'passwor', 'Password must be at least 8 characters'],
    ['mismatched passwords', 'password1', 'password2', 'Passwords do not match'],
  ])('refuses a %s', async (_name, password, confirm, message) => {
    await openSignUp();
    await fillSignUp(`x-${Date.now()}@example.test`, password, confirm);
    await expect.poll(() => text(message).count()).toBe(1);
    expect(pathname()).toBe('/signup');
  });

  it('before the captcha token exists shows only the verification message', async () => {
    // Hold the token back so the form is sent before the widget has answered.
    await page.route('**/api/captcha/token/', () => undefined);
    await page.goto(url('/signup'));
    await page.getByRole('button', { name: 'Create Account' }).click();
    await expect.poll(() => text('Please complete the verification').count()).toBe(1);
    expect(await text('Email is required').count()).toBe(0);
    await shot('signup-verification');
  });

  it('fetches a new captcha token after a failed fetch, without a reload', async () => {
    let refused = 0;
    await page.route('**/api/captcha/token/', async (route) => {
      if (refused++ === 0) return route.fulfill({ status: 503, body: 'unavailable' });
      return route.fallback();
    });
    await page.goto(url('/signup'));
    await page.evaluate(() => Object.assign(window, { sameDocument: true }));
    await expect.poll(() => text('Verification failed. Please try again.').count()).toBe(1);
    await shot('signup-captcha-failed');
    await page.waitForResponse((r) => r.url().endsWith('/api/captcha/token/') && r.ok());
    await expect.poll(() => text('Verification failed. Please try again.').count()).toBe(0);
    await fillSignUp(`retry-${Date.now()}@example.test`, 'password123', 'password123');
    await waitForPath('/onboarding');
    expect(await page.evaluate(() => 'sameDocument' in window)).toBe(true);
  });

  it('creates the account and lands on /onboarding', async () => {
    await openSignUp();
    await fillSignUp(`new-${Date.now()}@example.test`, 'password123', 'password123');
    await waitForPath('/onboarding');
  });
});

describe('sign-in', () => {
  it('shows the service message for a wrong password', async () => {
    await page.goto(url('/signin'));
    await page.getByLabel('Email').fill(String(session.user.email));
    await page.getByLabel('Password', { exact: true }).fill('not the password');
    const answer = page.waitForResponse((r) => r.url().endsWith('/api/auth/login/'));
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    const body = (await (await answer).json()) as Record<string, unknown>;
    const alert = page.getByRole('alert');
    await alert.waitFor();
    expect(await alert.textContent()).toBe(
      typeof body.detail === 'string' ? body.detail : String(Object.values(body)[0]),
    );
    await shot('signin-wrong-password');
    expect(pathname()).toBe('/signin');
  });

  it('signs in with the right password and lands on /track', async () => {
    await page.goto(url('/signin'));
    await page.getByLabel('Email').fill(String(session.user.email));
    await page.getByLabel('Password', { exact: true }).fill('correct horse battery staple');
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    await waitForPath('/track');
  });

  it('sends a stored session from /signin to /track', async () => {
    await storeSession(page, app.baseUrl, session);
    await page.goto(url('/signin'));
    await waitForPath('/track');
  });
});
