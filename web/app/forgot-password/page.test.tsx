import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';

import { renderApp, resetFrame } from '@/components/test-support/render-app';
import { deferred, jsonResponse, type Handler, type RecordedRequest } from '@/core/test-helpers';

beforeEach(() => resetFrame());

const forgotCalls = (requests: RecordedRequest[]) =>
  requests.filter((r) => r.path === 'auth/forgot-password/');

async function submit(email: string, service: Handler = () => jsonResponse(200, {})) {
  const view = renderApp('/forgot-password', { service });
  const user = userEvent.setup();
  const field = await screen.findByLabelText('Email', {}, { timeout: 5000 });
  if (email) await user.type(field, email);
  await user.click(screen.getByRole('button', { name: 'Send Reset Link' }));
  return { ...view, user };
}

describe('the forgot-password page', () => {
  it.each([
    ['', 'Email is required'],
    ['ada@example', 'Please enter a valid email'],
    ['ada @example.test', 'Please enter a valid email'],
  ])('%j is refused with %j and nothing is sent', async (email, message) => {
    const { requests } = await submit(email);
    expect(screen.getByText(message)).toBeInTheDocument();
    expect(forgotCalls(requests)).toEqual([]);
  });

  it('sends the address and says where the mail went', async () => {
    const answer = deferred<Response>();
    const { requests } = await submit('ada@example.test', () => answer.promise);
    expect(await screen.findByRole('button', { name: 'Sending...' })).toBeDisabled();
    answer.resolve(jsonResponse(200, { message: 'on its way' }));
    expect(await screen.findByRole('heading', { name: 'Check Your Email' })).toBeInTheDocument();
    expect(screen.getByRole('status')).toHaveTextContent(
      'If an account exists with the email ada@example.test, you will receive a password reset link shortly.',
    );
    expect(screen.getByRole('link', { name: 'Back to Sign In' })).toHaveAttribute(
      'href',
      '/signin',
    );
    expect(forgotCalls(requests).map((r) => r.body)).toEqual([{ email: 'ada@example.test' }]);
  });

  it.each([
    [400, { email: ['Enter a valid email address.'] }, 'field', 'Enter a valid email address.'],
    [
      429,
      { detail: 'Too many attempts. Please wait 5 minutes and try again.' },
      'alert',
      'Too many attempts. Please wait 5 minutes and try again.',
    ],
    [500, {}, 'alert', 'API Error: 500'],
  ])('a refusal %i %j shows in the %s and keeps the form', async (status, body, where, message) => {
    await submit('jösé@exämple.test', () => jsonResponse(status, body));
    expect(await screen.findByText(message)).toBeInTheDocument();
    if (where === 'alert') expect(screen.getByRole('alert')).toHaveTextContent(message);
    else expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(screen.getByLabelText('Email')).toHaveValue('jösé@exämple.test');
    expect(screen.getByRole('button', { name: 'Send Reset Link' })).toBeEnabled();
  });
});
