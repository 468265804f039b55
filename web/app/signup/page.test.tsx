import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';

import { renderApp, resetFrame } from '@/components/test-support/render-app';
import type { Handler } from '@/core/test-helpers';
import { jsonResponse, SAMPLE_USER, tokenExpiringIn } from '@/core/test-helpers';

beforeEach(() => resetFrame());

const NEW_USER = { ...SAMPLE_USER, onboarding_completed: false };

function service(
  signup: Handler,
  captcha: Handler = () => jsonResponse(200, { token: 'cap-1', expires_in: 600 }),
): Handler {
  return (request) => {
    if (request.path === 'captcha/token/') return captcha(request);
    if (request.path === 'auth/signup/') return signup(request);
    if (request.path === 'auth/profile/') return jsonResponse(200, { user: NEW_USER });
    return jsonResponse(200, []);
  };
}

const signedUp: Handler = () =>
  jsonResponse(201, { user: NEW_USER, tokens: { access: tokenExpiringIn(600), refresh: 'r' } });

async function submit(email: string, password: string, confirm: string) {
  const user = userEvent.setup();
  // The first render waits for the page's chunk, which can take a while on a busy machine.
  const emailField = await screen.findByLabelText('Email', {}, { timeout: 5000 });
  if (email) await user.type(emailField, email);
  if (password) await user.type(screen.getByLabelText('Password'), password);
  if (confirm) await user.type(screen.getByLabelText('Confirm Password'), confirm);
  await user.click(screen.getByRole('button', { name: 'Create Account' }));
}

describe('sign-up page', () => {
  it('shows only the verification message before the captcha has a token', async () => {
    const { requests } = renderApp('/signup', {
      service: service(signedUp, () => new Promise<Response>(() => undefined)),
    });
    await submit('', '', '');
    expect(screen.getByText('Please complete the verification')).toBeInTheDocument();
    expect(screen.queryByText('Email is required')).not.toBeInTheDocument();
    expect(requests.some((r) => r.path === 'auth/signup/')).toBe(false);
  });

  it('shows the field errors once the token exists', async () => {
    const { requests } = renderApp('/signup', { service: service(signedUp) });
    await waitFor(() => expect(requests.some((r) => r.path === 'captcha/token/')).toBe(true));
    await submit('ada@example.test', 'passwor', 'password');
    expect(await screen.findByText('Password must be at least 8 characters')).toBeInTheDocument();
    expect(screen.getByText('Passwords do not match')).toBeInTheDocument();
    expect(requests.some((r) => r.path === 'auth/signup/')).toBe(false);
  });

  it('sends the token and a named zone, then goes to /onboarding', async () => {
    vi.spyOn(Intl.DateTimeFormat.prototype, 'resolvedOptions').mockReturnValue({
      ...new Intl.DateTimeFormat().resolvedOptions(),
      timeZone: '+03:00',
    });
    const { router, requests } = renderApp('/signup', { service: service(signedUp) });
    await waitFor(() => expect(requests.some((r) => r.path === 'captcha/token/')).toBe(true));
    await submit('ada@example.test', 'password1', 'password1');
    await waitFor(() => expect(router.state.location.pathname).toBe('/onboarding'));
    expect(requests.find((r) => r.path === 'auth/signup/')?.body).toMatchObject({
      email: 'ada@example.test',
      password: 'password1',
      password_confirm: 'password1',
      turnstile_token: 'cap-1',
      timezone: 'UTC',
    });
  });

  it('puts the service field errors under their fields and the token error as the verification message', async () => {
    const { requests } = renderApp('/signup', {
      service: service(() =>
        jsonResponse(400, {
          email: ['A user with this email already exists.'],
          turnstile_token: ['Verification failed. Please try again.'],
        }),
      ),
    });
    await waitFor(() => expect(requests.some((r) => r.path === 'captcha/token/')).toBe(true));
    await submit('ada@example.test', 'password1', 'password1');
    expect(await screen.findByText('A user with this email already exists.')).toBeInTheDocument();
    expect(screen.getByText('Verification failed. Please try again.')).toBeInTheDocument();
    // The token error is the one message announced; no general error box beside it.
    expect(screen.getAllByRole('alert').map((alert) => alert.textContent)).toEqual([
      'Verification failed. Please try again.',
    ]);
  });

  it('says so when the captcha fails', async () => {
    renderApp('/signup', { service: service(signedUp, () => jsonResponse(500, {})) });
    expect(await screen.findByText('Verification failed. Please try again.')).toBeInTheDocument();
  });
});
