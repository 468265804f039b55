import { screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { renderApp, resetFrame, storeSession } from '@/components/test-support/render-app';
import { deferred, jsonResponse, SAMPLE_USER, type Handler } from '@/core/test-helpers';

beforeEach(() => {
  resetFrame();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

const UNVERIFIED = { ...SAMPLE_USER, is_email_verified: false };
const VERIFIED = { ...SAMPLE_USER, is_email_verified: true };

function service(verify: Handler, profile: Handler = () => jsonResponse(200, { user: VERIFIED })) {
  return ((request) => {
    if (request.path === 'auth/verify-email/') return verify(request);
    if (request.path === 'auth/profile/') return profile(request);
    return jsonResponse(404, { detail: 'Not found.' });
  }) satisfies Handler;
}

const title = (name: string) => screen.findByRole('heading', { level: 2, name }, { timeout: 5000 });
const storedUser = () => JSON.parse(localStorage.getItem('user_data') ?? 'null') as unknown;

describe('the verify-email page', () => {
  it('verifies, shows the address, and takes the token out of the address', async () => {
    const { router, requests } = renderApp('/verify-email/tok-123', {
      service: service(() =>
        jsonResponse(200, {
          message: 'Your email has been successfully verified!',
          user: VERIFIED,
        }),
      ),
    });
    expect(await title('Email Verified!')).toBeInTheDocument();
    expect(screen.getByText('Your email has been successfully verified!')).toBeInTheDocument();
    expect(screen.getByText(VERIFIED.email)).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Continue to Sign In' })).toHaveAttribute(
      'href',
      '/signin',
    );
    await waitFor(() => expect(router.state.location.pathname).toBe('/verify-email'));
    // Leaving the token behind must not start a second check.
    expect(requests.filter((r) => r.path === 'auth/verify-email/')).toHaveLength(1);
    expect(requests[0]?.body).toEqual({ token: 'tok-123' });
    expect(screen.getByRole('heading', { level: 2, name: 'Email Verified!' })).toBeInTheDocument();
  });

  it('shows the spinner while the check runs', async () => {
    const answer = deferred<Response>();
    renderApp('/verify-email/tok', { service: service(() => answer.promise) });
    expect(await title('Verifying Email...')).toBeInTheDocument();
    expect(
      screen.getByText('Please wait while we verify your email address...'),
    ).toBeInTheDocument();
    answer.resolve(jsonResponse(200, { message: 'Verified' }));
    expect(await title('Email Verified!')).toBeInTheDocument();
  });

  it.each([
    ['an empty token', '/verify-email', null, /This verification link is incomplete/],
    ['a trailing slash only', '/verify-email/', null, /This verification link is incomplete/],
    [
      'a refused token',
      '/verify-email/garbled%20%25token',
      () =>
        jsonResponse(400, {
          detail:
            'This verification link is invalid or has expired. Request a new one from your profile.',
        }),
      /invalid or has expired/,
    ],
    [
      'an answer that is not a success',
      '/verify-email/tok',
      () => jsonResponse(200, { message: 'Token accepted' }),
      /^Token accepted$/,
    ],
    [
      'a network failure',
      '/verify-email/tok',
      () => Promise.reject(new TypeError('')),
      /An error occurred while verifying your email/,
    ],
  ] as const)('%s ends in the error state', async (_, path, verify, message) => {
    const { requests } = renderApp(path, {
      service: service(verify ?? (() => jsonResponse(500, {}))),
    });
    expect(await title('Verification Failed')).toBeInTheDocument();
    expect(
      screen.getByText('There was an issue verifying your email address.'),
    ).toBeInTheDocument();
    expect(screen.getByText(message, { selector: 'section p' })).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Try Signing Up Again' })).toHaveAttribute(
      'href',
      '/signup',
    );
    expect(screen.getByText("You're using the most recent verification email")).toBeInTheDocument();
    if (verify === null)
      expect(requests.filter((r) => r.path === 'auth/verify-email/')).toEqual([]);
  });

  it('sends a very long token as it came', async () => {
    const token = 'x'.repeat(4000);
    const { requests } = renderApp(`/verify-email/${token}`, {
      service: service(() => jsonResponse(400, { detail: 'This verification link is invalid.' })),
    });
    expect(await title('Verification Failed')).toBeInTheDocument();
    expect(requests.find((r) => r.path === 'auth/verify-email/')?.body).toEqual({ token });
  });
});

describe('verifying while signed in', () => {
  it('reads the profile again so the badge turns, and offers the dashboard', async () => {
    storeSession(UNVERIFIED);
    let profileReads = 0;
    renderApp('/verify-email/tok', {
      service: service(
        () => jsonResponse(200, { message: 'Verified', user: VERIFIED }),
        () => {
          profileReads += 1;
          // The first read is the start-up refresh, before the link was checked.
          return jsonResponse(200, { user: profileReads === 1 ? UNVERIFIED : VERIFIED });
        },
      ),
    });
    expect(await title('Email Verified!')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Go to Dashboard' })).toHaveAttribute('href', '/track');
    await waitFor(() => expect(storedUser()).toMatchObject({ is_email_verified: true }));
  });

  it('uses the answer’s user when the profile cannot be read, if it is the same account', async () => {
    storeSession(UNVERIFIED);
    let reads = 0;
    renderApp('/verify-email/tok', {
      service: service(
        () => jsonResponse(200, { message: 'Verified', user: VERIFIED }),
        () => {
          reads += 1;
          return reads === 1 ? jsonResponse(200, { user: UNVERIFIED }) : jsonResponse(500, {});
        },
      ),
    });
    expect(await title('Email Verified!')).toBeInTheDocument();
    await waitFor(() => expect(storedUser()).toMatchObject({ is_email_verified: true }));
  });

  it('never puts another account’s user in place of the signed-in one', async () => {
    storeSession(UNVERIFIED);
    const other = { ...VERIFIED, email: 'grace@example.test' };
    let reads = 0;
    renderApp('/verify-email/tok', {
      service: service(
        () => jsonResponse(200, { message: 'Verified', user: other }),
        () => {
          reads += 1;
          return reads === 1 ? jsonResponse(200, { user: UNVERIFIED }) : jsonResponse(500, {});
        },
      ),
    });
    expect(await title('Email Verified!')).toBeInTheDocument();
    expect(screen.getByText('grace@example.test')).toBeInTheDocument();
    await waitFor(() => expect(reads).toBe(2));
    expect(storedUser()).toEqual(UNVERIFIED);
  });

  it('brings no user back when the session ended while the check ran', async () => {
    storeSession(UNVERIFIED);
    const answer = deferred<Response>();
    renderApp('/verify-email/tok', { service: service(() => answer.promise) });
    expect(await title('Verifying Email...')).toBeInTheDocument();
    await waitFor(() => expect(storedUser()).not.toBeNull());
    localStorage.clear();
    window.dispatchEvent(new Event('auth:session-expired'));
    answer.resolve(jsonResponse(200, { message: 'Verified', user: VERIFIED }));
    expect(await title('Email Verified!')).toBeInTheDocument();
    expect(storedUser()).toBeNull();
  });
});
