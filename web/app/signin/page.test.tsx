import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';

import { renderApp, resetFrame, storeSession } from '@/components/test-support/render-app';
import { deferred, jsonResponse, SAMPLE_USER, tokenExpiringIn } from '@/core/test-helpers';

beforeEach(() => resetFrame());

const signedIn = () =>
  jsonResponse(200, { user: SAMPLE_USER, tokens: { access: tokenExpiringIn(600), refresh: 'r' } });

async function fill(email: string, password: string) {
  const user = userEvent.setup();
  // The first render waits for the page's chunk, which can take a while on a busy machine.
  const emailField = await screen.findByLabelText('Email', {}, { timeout: 5000 });
  if (email) await user.type(emailField, email);
  if (password) await user.type(screen.getByLabelText('Password'), password);
  await user.click(screen.getByRole('button', { name: 'Sign In' }));
  return user;
}

describe('sign-in page', () => {
  it('shows the validation messages under their fields and calls nothing', async () => {
    const { requests } = renderApp('/signin');
    await fill('ada@example', '');
    expect(screen.getByText('Please enter a valid email')).toBeInTheDocument();
    expect(screen.getByText('Password is required')).toBeInTheDocument();
    expect(requests.filter((r) => r.path === 'auth/login/')).toHaveLength(0);
  });

  it('clears a field error when the field is typed in', async () => {
    renderApp('/signin');
    const user = await fill('', 'secret');
    expect(screen.getByText('Email is required')).toBeInTheDocument();
    await user.type(screen.getByLabelText('Email'), 'a');
    expect(screen.queryByText('Email is required')).not.toBeInTheDocument();
  });

  it('disables the form while the call runs and goes to /track after success', async () => {
    const answer = deferred<Response>();
    const { router, requests } = renderApp('/signin', {
      service: (request) => {
        if (request.path === 'auth/login/') return answer.promise;
        if (request.path === 'auth/profile/') return jsonResponse(200, { user: SAMPLE_USER });
        return jsonResponse(200, []);
      },
    });
    await fill('ada@example.test', 'correct horse');
    expect(await screen.findByRole('button', { name: 'Signing In...' })).toBeDisabled();
    expect(screen.getByLabelText('Email')).toBeDisabled();
    expect(screen.getByLabelText('Password')).toBeDisabled();
    expect(requests.find((r) => r.path === 'auth/login/')?.body).toEqual({
      email: 'ada@example.test',
      password: 'correct horse',
    });
    answer.resolve(signedIn());
    await waitFor(() => expect(router.state.location.pathname).toBe('/track'));
  });

  it.each([
    [{ detail: 'Invalid email or password.' }, 'alert', 'Invalid email or password.'],
    [{ email: ['No account with this email.'] }, 'field', 'No account with this email.'],
  ])('a refusal %j shows in the %s', async (body, where, message) => {
    renderApp('/signin', {
      service: (request) =>
        request.path === 'auth/login/' ? jsonResponse(400, body) : jsonResponse(404, {}),
    });
    await fill('ada@example.test', 'wrong');
    expect(await screen.findByText(message)).toBeInTheDocument();
    if (where === 'alert') expect(screen.getByRole('alert')).toHaveTextContent(message);
    else expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Sign In' })).toBeEnabled();
  });

  it('shows and hides the password', async () => {
    renderApp('/signin');
    const user = userEvent.setup();
    const field = await screen.findByLabelText('Password', {}, { timeout: 5000 });
    expect(field).toHaveAttribute('type', 'password');
    await user.click(screen.getByRole('button', { name: 'Show password' }));
    expect(field).toHaveAttribute('type', 'text');
    await user.click(screen.getByRole('button', { name: 'Hide password' }));
    expect(field).toHaveAttribute('type', 'password');
  });

  it('sends a user with a session on to /track', async () => {
    storeSession();
    const { router } = renderApp('/signin');
    await waitFor(() => expect(router.state.location.pathname).toBe('/track'));
  });
});
