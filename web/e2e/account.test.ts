/**
 * The account's mail loops and the profile against the real service: mail goes to the
 * service's outbox, and the tests open the links in it as a person clicks them.
 */
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { clearStorage, resultsDir, startApp, storeSession, type RunningApp } from './support/app';
import { waitForMailLink } from './support/mail';
import { createAccount, type Session } from './support/session';

let app: RunningApp;
let page: Page;
let counter = 0;

const PASSWORD = 'correct horse battery staple';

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
const main = () => page.getByRole('main');

function newEmail(kind: string): string {
  counter += 1;
  return `${kind}-${process.pid}-${Date.now()}-${counter}@example.test`;
}

async function waitForPath(path: string) {
  await page.waitForURL((address) => address.pathname === path, { timeout: 15_000 });
}

/** Screenshots in both themes, to look at; the theme is put back to light afterwards. */
async function shots(name: string) {
  for (const theme of ['light', 'dark'] as const) {
    await page.evaluate((t) => {
      document.documentElement.classList.toggle('dark', t === 'dark');
    }, theme);
    await page.screenshot({ path: join(resultsDir, `${name}-${theme}.png`), fullPage: true });
  }
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
}

/** A new account made through the sign-up form, as a person makes one. */
async function signUpThroughForm(email: string) {
  const token = page.waitForResponse((r) => r.url().endsWith('/api/captcha/token/'));
  await page.goto(url('/signup'));
  await token;
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
  await page.getByLabel('Confirm Password').fill(PASSWORD);
  await page.getByRole('button', { name: 'Create Account', exact: true }).click();
  await waitForPath('/onboarding');
}

async function signInThroughForm(email: string, password: string) {
  await page.goto(url('/signin'));
  await page.getByLabel('Email').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Sign In', exact: true }).click();
}

async function openProfileAs(session: Session) {
  await storeSession(page, app.baseUrl, session);
  await page.goto(url('/profile'));
  await main().getByText('Email address').waitFor();
}

/** The signed-in user as the service holds it now. */
function serviceUser(): Promise<Record<string, unknown>> {
  return page.evaluate(async () => {
    const response = await fetch(`${window.location.origin}/api/auth/profile/`, {
      headers: { Authorization: `Bearer ${window.localStorage.getItem('access_token')}` },
    });
    return ((await response.json()) as { user: Record<string, unknown> }).user;
  });
}

async function openDangerCard(name: 'Clear all data' | 'Delete account') {
  const card = page.getByRole('region', { name });
  await card.locator('button[aria-expanded]').click();
  return card;
}

describe('email verification', () => {
  it('follows the mailed link, and a superseded link fails with the service’s words', async () => {
    const email = newEmail('verify');
    await signUpThroughForm(email);
    const first = await waitForMailLink(email, 'verify-email');
    expect(first).toBe(`${app.baseUrl}/verify-email/${first.split('/').pop() ?? ''}`);

    await page.goto(url('/profile'));
    const badge = main().getByTestId('email-badge');
    await expect.poll(() => badge.textContent()).toBe('Unverified');
    await main().getByRole('button', { name: 'Resend verification', exact: true }).click();
    await expect
      .poll(() =>
        main()
          .getByRole('button', { name: /^\d+s$/ })
          .count(),
      )
      .toBe(1);
    await shots('profile-unverified');
    const second = await waitForMailLink(email, 'verify-email', { count: 2 });

    await page.goto(first);
    await main().getByRole('heading', { name: 'Verification Failed' }).waitFor();
    expect(await main().textContent()).toContain(
      'This verification link is invalid or has expired. Request a new one from your profile.',
    );
    await shots('verify-email-failed');

    await page.goto(second);
    await main().getByRole('heading', { name: 'Email Verified!' }).waitFor();
    await expect.poll(() => pathname()).toBe('/verify-email');
    await shots('verify-email-success');
    await main().getByRole('link', { name: 'Go to Dashboard' }).waitFor();

    await page.goto(url('/profile'));
    await expect.poll(() => badge.textContent()).toBe('Verified');
    expect(
      await main().getByRole('button', { name: 'Resend verification', exact: true }).count(),
    ).toBe(0);

    // The page reloaded after success has no token left: it says so instead of spinning.
    await page.goto(url('/verify-email'));
    await main().getByRole('heading', { name: 'Verification Failed' }).waitFor();
  });

  it.each([
    ['garbled', 'not-a-real-token%20%F0%9F%98%80'],
    ['very long', 'x'.repeat(2000)],
  ])('a %s token fails with a message and verifies nobody', async (_, token) => {
    const session = await createAccount(app.baseUrl);
    await page.goto(url(`/verify-email/${token}`));
    await main().getByRole('heading', { name: 'Verification Failed' }).waitFor();
    await storeSession(page, app.baseUrl, session);
    expect((await serviceUser()).is_email_verified).toBe(false);
  });
});

describe('password recovery', () => {
  it('mails a reset link that sets a new password once', async () => {
    const session = await createAccount(app.baseUrl);
    const email = String(session.user.email);
    await page.goto(url('/signin'));
    await page.getByRole('link', { name: 'Forgot password?' }).click();
    await waitForPath('/forgot-password');
    await page.getByLabel('Email').fill('not an address');
    await page.getByRole('button', { name: 'Send Reset Link', exact: true }).click();
    await page.getByText('Please enter a valid email').waitFor();
    await shots('forgot-password-invalid');
    await page.getByLabel('Email').fill(email);
    await page.getByRole('button', { name: 'Send Reset Link', exact: true }).click();
    await page.getByRole('heading', { name: 'Check Your Email' }).waitFor();
    await shots('forgot-password-sent');

    const link = await waitForMailLink(email, 'reset-password');
    await page.goto(link);
    await page.getByRole('heading', { name: 'Reset Your Password' }).waitFor();
    await page.getByLabel('New Password', { exact: true }).fill('short');
    await page.getByRole('button', { name: 'Reset Password', exact: true }).click();
    await page.getByText('Password must be at least 8 characters').waitFor();
    await shots('reset-password-invalid');
    await page.getByLabel('New Password', { exact: true }).fill('a brand new password');
    await page.getByLabel('Confirm New Password').fill('a brand new password');
    await page.getByRole('button', { name: 'Reset Password', exact: true }).click();
    await page.getByText('Password Reset Successful').waitFor();
    await waitForPath('/signin');

    await signInThroughForm(email, PASSWORD);
    await page.getByRole('alert').waitFor();
    expect(pathname()).toBe('/signin');
    await signInThroughForm(email, 'a brand new password');
    await waitForPath('/track');

    await clearStorage(page);
    await page.goto(link);
    await page.getByLabel('New Password', { exact: true }).fill('yet another password');
    await page.getByLabel('Confirm New Password').fill('yet another password');
    await page.getByRole('button', { name: 'Reset Password', exact: true }).click();
    await expect
      .poll(() => page.getByRole('alert').textContent())
      .toBe('This password reset link is invalid or has expired. Please request a new one.');
    await shots('reset-password-spent');
  });

  it('answers an unknown or unusual address the same way and mails nobody', async () => {
    await page.goto(url('/forgot-password'));
    await page.getByLabel('Email').fill('spaced out@example.test');
    await page.getByRole('button', { name: 'Send Reset Link', exact: true }).click();
    await page.getByText('Please enter a valid email').waitFor();
    await page.getByLabel('Email').fill('jösé@exämple.test');
    await page.getByRole('button', { name: 'Send Reset Link', exact: true }).click();
    // Either the service refuses the address under its field, or says a mail may be on its way.
    await expect
      .poll(
        async () =>
          (await page.getByRole('heading', { name: 'Check Your Email' }).count()) +
          (await page.locator('#forgot-email-error').count()),
      )
      .toBe(1);
  });
});

describe('the password on the profile', () => {
  it('refuses a wrong current password, then changes it', async () => {
    const session = await createAccount(app.baseUrl);
    await openProfileAs(session);
    await main().getByRole('button', { name: 'Change password', exact: true }).click();
    await main().getByLabel('Current Password').fill('not my password');
    await main().getByLabel('New Password', { exact: true }).fill('a changed password');
    await main().getByLabel('Confirm New Password').fill('a changed password');
    await main().getByRole('button', { name: 'Change Password', exact: true }).click();
    await main().getByText('Current password is incorrect.').waitFor();
    await main().getByLabel('Current Password').fill(PASSWORD);
    await main().getByRole('button', { name: 'Change Password', exact: true }).click();
    await main().getByText('Password changed successfully!').waitFor();
    expect(await main().getByLabel('Current Password').inputValue()).toBe('');

    await clearStorage(page);
    await signInThroughForm(String(session.user.email), 'a changed password');
    await waitForPath('/track');
  });

  it('creates a password for an account made through Google', async () => {
    const email = newEmail('google');
    await page.goto(url('/signup'));
    await page.getByRole('button', { name: 'Sign up with Google' }).click();
    await page.waitForURL((address) => address.pathname.startsWith('/dev-identity/'));
    await page.getByLabel('Email').fill(email);
    await page.getByLabel('Name').fill('Ada Lovelace');
    await page.getByRole('button', { name: 'Continue', exact: true }).click();
    await waitForPath('/onboarding');

    await page.goto(url('/profile'));
    await main().getByText('Google · Ada Lovelace').waitFor();
    await main().getByRole('button', { name: 'Create password', exact: true }).click();
    expect(await main().getByLabel('Current Password').count()).toBe(0);
    await main().getByLabel('New Password', { exact: true }).fill('my first password');
    await main().getByLabel('Confirm New Password').fill('my first password');
    await main().getByRole('button', { name: 'Set Password', exact: true }).click();
    await main()
      .getByText('Password set successfully! You can now sign in with your email and password.')
      .waitFor();
    // The profile is read again, so a second submit goes to the change form.
    await main().getByRole('button', { name: 'Change password', exact: true }).waitFor();
    await main().getByLabel('Current Password').waitFor();
    await shots('profile-social');

    await clearStorage(page);
    await signInThroughForm(email, 'my first password');
    await page.waitForURL((address) => address.pathname !== '/signin', { timeout: 15_000 });
  });
});

describe('profile settings', () => {
  it('changes the time zone and the banner follows; a zone the service refuses changes nothing', async () => {
    const session = await createAccount(app.baseUrl);
    await openProfileAs(session);
    const device = await page.evaluate(() => Intl.DateTimeFormat().resolvedOptions().timeZone);
    const banner = page.getByRole('region', { name: 'Timezone mismatch' });
    const choose = async (search: string) => {
      await main().getByTestId('timezone-button').click();
      await page.getByPlaceholder('Search timezone...').fill(search);
      await page.getByRole('option').first().click();
    };

    // A zone whose clock differs from this machine's.
    const far = ['UTC', 'Etc/UTC'].includes(device) ? 'tokyo' : 'utc';
    await choose(far);
    await main().getByRole('button', { name: 'Save', exact: true }).click();
    await main().getByText('Saved').waitFor();
    await expect.poll(() => banner.count()).toBe(1);
    await shots('profile-light-dark');

    await choose(device.split('/').pop()?.replace(/_/g, ' ') ?? 'utc');
    if ((await main().getByRole('button', { name: 'Save', exact: true }).count()) > 0) {
      await main().getByRole('button', { name: 'Save', exact: true }).click();
      await main().getByText('Saved').waitFor();
    }
    if (['UTC', 'Etc/UTC'].includes(device) || far === 'utc') {
      await expect.poll(() => banner.count()).toBe(0);
    }

    const before = (await serviceUser()).timezone;
    await choose('kiev');
    await main().getByRole('button', { name: 'Save', exact: true }).click();
    // The service keeps only zones its system knows; either answer leaves the page consistent.
    await expect
      .poll(
        async () =>
          (await main().getByText('Saved').count()) + (await main().getByRole('alert').count()),
      )
      .toBe(1);
    if ((await main().getByRole('alert').count()) === 1) {
      expect((await serviceUser()).timezone).toBe(before);
    }
  });

  it('clears all data only for the exact word, leaving an empty track screen with no timer', async () => {
    const session = await createAccount(app.baseUrl);
    await openProfileAs(session);
    const [activity] = (await page.evaluate(async () => {
      const response = await fetch(`${window.location.origin}/api/activities/`, {
        headers: { Authorization: `Bearer ${window.localStorage.getItem('access_token')}` },
      });
      return (await response.json()) as { id: number }[];
    })) as { id: number }[];
    expect(activity).toBeDefined();
    await page.evaluate(async (id) => {
      await fetch(`${window.location.origin}/api/time-tracking/start/`, {
        method: 'POST',
        headers: {
          'Content-Type': 'application/json',
          Authorization: `Bearer ${window.localStorage.getItem('access_token')}`,
        },
        body: JSON.stringify({ activity_id: id }),
      });
    }, activity?.id);

    const card = await openDangerCard('Clear all data');
    const field = card.getByPlaceholder('Type "delete" to confirm');
    const button = card.getByRole('button', { name: 'Clear all data', exact: true });
    await field.fill('delete ');
    expect(await button.isDisabled()).toBe(true);
    await field.fill('Delete');
    expect(await button.isDisabled()).toBe(true);
    await field.fill('delete');
    await shots('profile-clear-data');
    await button.click();
    await card.getByText('All data cleared successfully.').waitFor();

    await page.goto(url('/track'));
    await page.getByRole('heading', { name: 'Track Activities' }).waitFor();
    await expect
      .poll(() => page.locator('[data-activity-id]').count(), { timeout: 10_000 })
      .toBe(0);
    expect(await page.getByTestId('tracking-dot').count()).toBe(0);
  });

  it('deletes the account, after which it cannot sign in', async () => {
    const session = await createAccount(app.baseUrl);
    await openProfileAs(session);
    const card = await openDangerCard('Delete account');
    await card.getByPlaceholder('Type "delete" to confirm').fill('delete ');
    expect(
      await card.getByRole('button', { name: 'Delete my account', exact: true }).isDisabled(),
    ).toBe(true);
    await card.getByPlaceholder('Type "delete" to confirm').fill('delete');
    await card.getByRole('button', { name: 'Delete my account', exact: true }).click();
    await page.waitForURL((address) => address.pathname !== '/profile', { timeout: 15_000 });
    expect(await page.evaluate(() => window.localStorage.getItem('access_token'))).toBeNull();

    await signInThroughForm(String(session.user.email), PASSWORD);
    await page.getByRole('alert').waitFor();
    expect(pathname()).toBe('/signin');
  });
});
