/**
 * Google and Apple sign-in in a plain browser, through the stand-in providers of the suite's
 * service: the page leaves for the provider's page, a person answers there, and the page signs
 * in with what comes back.
 */
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { clearStorage, resultsDir, startApp, type RunningApp } from './support/app';

let app: RunningApp;
let page: Page;
let counter = 0;

beforeAll(async () => {
  app = await startApp();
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

function newEmail(provider: string): string {
  counter += 1;
  return `${provider}-${process.pid}-${Date.now()}-${counter}@example.test`;
}

async function waitForPath(path: string) {
  await page.waitForURL((address) => address.pathname === path, { timeout: 15_000 });
}

/** Presses the page's button for `provider` and waits for the stand-in's page. */
async function leaveFor(screen: '/signin' | '/signup', provider: 'Google' | 'Apple') {
  await page.goto(url(screen));
  const verb = screen === '/signin' ? 'Sign in' : 'Sign up';
  await page.getByRole('button', { name: `${verb} with ${provider}` }).click();
  await page.waitForURL((address) => address.pathname.startsWith('/dev-identity/'));
}

/** Answers the stand-in's page as a person would. */
async function answer(choice: 'Continue' | 'Cancel', email = '', name = 'Ada Lovelace') {
  if (choice === 'Continue') {
    await page.getByLabel('Email').fill(email);
    await page.getByLabel('Name').fill(name);
  }
  await page.getByRole('button', { name: choice, exact: true }).click();
}

const accessToken = () => page.evaluate(() => window.localStorage.getItem('access_token'));

async function completeOnboarding() {
  const token = await accessToken();
  const response = await fetch(url('/api/auth/profile/'), {
    method: 'PATCH',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${String(token)}` },
    body: JSON.stringify({ onboarding_completed: true }),
  });
  expect(response.status).toBe(200);
}

describe.each(['Google', 'Apple'] as const)('%s sign-in through the stand-in', (provider) => {
  it('signs a new person up onto /onboarding, and later straight onto /track', async () => {
    const email = newEmail(provider.toLowerCase());
    await leaveFor('/signup', provider);
    await shot(`stand-in-${provider.toLowerCase()}`);
    await answer('Continue', email);
    await waitForPath('/onboarding');
    expect(new URL(page.url()).search).toBe('');

    await completeOnboarding();
    await clearStorage(page);
    await leaveFor('/signin', provider);
    await answer('Continue', email);
    await waitForPath('/track');
  });
});

describe.each(['Google', 'Apple'] as const)('%s through the stand-in', (provider) => {
  it('a cancelled consent leaves the page usable with nothing shown', async () => {
    await leaveFor('/signin', provider);
    await answer('Cancel');
    await page.waitForURL((address) => address.pathname === '/signin' && address.search === '');
    const button = page.getByRole('button', { name: `Sign in with ${provider}` });
    await expect.poll(() => button.isEnabled()).toBe(true);
    expect(await page.getByRole('alert').count()).toBe(0);
    expect(await accessToken()).toBeNull();
    expect(pathname()).toBe('/signin');
  });
});

describe('answers this tab did not ask for', () => {
  it('a wrong state signs nobody in', async () => {
    await leaveFor('/signin', 'Google');
    // Someone else's answer: the stand-in hands back whatever state its form carries.
    await page.locator('input[name="state"]').evaluate((input: HTMLInputElement) => {
      input.value = 'forged';
    });
    const exchanges: string[] = [];
    page.on('request', (request) => {
      if (request.url().includes('/api/auth/')) exchanges.push(request.url());
    });
    await answer('Continue', newEmail('forged'));
    await page.waitForURL((address) => address.pathname === '/signin' && address.search === '');
    await page.getByRole('button', { name: 'Sign in with Google' }).waitFor();
    expect(await accessToken()).toBeNull();
    expect(exchanges).toEqual([]);
    expect(await page.getByRole('alert').count()).toBe(0);
  });

  it('a code in the address without an attempt of this tab signs nobody in', async () => {
    await page.goto(url('/signin?code=stolen&state=guess'));
    await page.waitForURL((address) => address.pathname === '/signin' && address.search === '');
    await page.getByRole('button', { name: 'Sign in with Google' }).waitFor();
    expect(await accessToken()).toBeNull();
  });
});
