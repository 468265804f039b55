import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';

import { renderApp, resetFrame } from '@/components/test-support/render-app';
import { deferred, jsonResponse, type Handler, type RecordedRequest } from '@/core/test-helpers';

beforeEach(() => resetFrame());

const resetCalls = (requests: RecordedRequest[]) =>
  requests.filter((r) => r.path === 'auth/reset-password/');

async function submit(
  path: string,
  password: string,
  confirm: string,
  service: Handler = () => jsonResponse(200, {}),
) {
  const view = renderApp(path, { service });
  const user = userEvent.setup();
  const field = await screen.findByLabelText('New Password', {}, { timeout: 5000 });
  if (password) await user.type(field, password);
  if (confirm) await user.type(screen.getByLabelText('Confirm New Password'), confirm);
  await user.click(screen.getByRole('button', { name: 'Reset Password' }));
  return view;
}

describe('the reset-password page', () => {
  it.each([
    ['', '', ['Password is required', 'Please confirm your password']],
    ['short', 'short', ['Password must be at least 8 characters']],
    ['long enough', 'long enougH', ['Passwords do not match']],
    ['long enough', '', ['Please confirm your password']],
  ])('%j / %j is refused before anything is sent', async (password, confirm, messages) => {
    const { requests } = await submit('/reset-password/tok', password, confirm);
    for (const message of messages) expect(screen.getByText(message)).toBeInTheDocument();
    expect(resetCalls(requests)).toEqual([]);
  });

  it('resets with the link token, then moves to sign-in after two seconds', async () => {
    const answer = deferred<Response>();
    const { requests, router } = await submit(
      '/reset-password/tok-9',
      'new password',
      'new password',
      () => answer.promise,
    );
    expect(await screen.findByRole('button', { name: 'Resetting Password...' })).toBeDisabled();
    answer.resolve(jsonResponse(200, { message: 'reset' }));
    expect(await screen.findByText('Password Reset Successful')).toBeInTheDocument();
    expect(
      screen.getByText('Your password has been successfully reset. Redirecting to sign in...'),
    ).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Go to Sign In' })).toHaveAttribute('href', '/signin');
    expect(resetCalls(requests).map((r) => r.body)).toEqual([
      { token: 'tok-9', new_password: 'new password', new_password_confirm: 'new password' },
    ]);
    const shownAt = Date.now();
    expect(router.state.location.pathname).toBe('/reset-password/tok-9');
    await waitFor(() => expect(router.state.location.pathname).toBe('/signin'), { timeout: 4000 });
    expect(Date.now() - shownAt).toBeGreaterThanOrEqual(1_900);
  });

  it.each([
    [
      'a page without a token',
      '/reset-password',
      { detail: 'This password reset link is invalid or has expired. Please request a new one.' },
      'alert',
      'This password reset link is invalid or has expired. Please request a new one.',
    ],
    [
      'a spent token',
      '/reset-password/spent',
      { detail: 'This password reset link is invalid or has expired. Please request a new one.' },
      'alert',
      'This password reset link is invalid or has expired. Please request a new one.',
    ],
    [
      'a password the service refuses',
      '/reset-password/tok',
      { new_password: ['This password is too common.'] },
      'field',
      'This password is too common.',
    ],
  ])('%s shows the service’s refusal', async (_, path, body, where, message) => {
    const { requests } = await submit(path, 'password123', 'password123', () =>
      jsonResponse(400, body),
    );
    expect(await screen.findByText(message)).toBeInTheDocument();
    if (where === 'alert') expect(screen.getByRole('alert')).toHaveTextContent(message);
    else expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(resetCalls(requests)[0]?.body).toMatchObject({ token: path.split('/')[2] ?? '' });
    expect(screen.getByRole('button', { name: 'Reset Password' })).toBeEnabled();
  });
});
