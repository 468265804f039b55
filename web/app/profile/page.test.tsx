import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { installBridge, removeBridge } from '@/components/host-bridge/test-bridge';
import { renderApp, resetFrame, storeSession } from '@/components/test-support/render-app';
import type { User } from '@/core/records';
import {
  deferred,
  jsonResponse,
  SAMPLE_USER,
  type Handler,
  type RecordedRequest,
} from '@/core/test-helpers';

beforeAll(() => {
  // jsdom lacks the layout APIs the floating list and the command list call.
  globalThis.ResizeObserver ??= class {
    observe = vi.fn();
    unobserve = vi.fn();
    disconnect = vi.fn();
  };
  Element.prototype.scrollIntoView ??= vi.fn();
});

// Whole screens typed into by a simulated person take their time on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

beforeEach(() => {
  resetFrame();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

type Override = (request: RecordedRequest, user: User) => Response | Promise<Response> | undefined;

/** A service holding one user, changed by profile writes; `override` answers first. */
function accountService(start: User, override: Override = () => undefined) {
  let user = start;
  const handler: Handler = (request) => {
    const special = override(request, user);
    if (special) return special;
    if (request.path === 'auth/profile/' && request.method === 'GET') {
      return jsonResponse(200, { user });
    }
    if (request.path === 'auth/profile/' && request.method === 'PATCH') {
      user = { ...user, ...(request.body as Partial<User>) };
      return jsonResponse(200, { user });
    }
    if (request.path === 'auth/change-password/') {
      user = { ...user, has_password: true };
      return jsonResponse(200, { message: 'ok' });
    }
    if (request.path.startsWith('auth/')) return new Response(null, { status: 204 });
    if (request.path.startsWith('time-tracking/current')) return jsonResponse(200, null);
    return jsonResponse(200, []);
  };
  return handler;
}

async function openProfile(user: User = SAMPLE_USER, override?: Override, path = '/profile') {
  storeSession(user);
  const view = renderApp(path, { service: accountService(user, override) });
  await screen.findByText('Email address', {}, { timeout: 5000 });
  return { ...view, user: userEvent.setup() };
}

const calls = (requests: RecordedRequest[], path: string, method = 'POST') =>
  requests.filter((r) => r.path === path && r.method === method);
/** The button that opens and closes a destructive card. */
function toggleOf(region: HTMLElement): HTMLElement {
  const toggle = region.querySelector<HTMLElement>('button[aria-expanded]');
  if (!toggle) throw new Error('the card has no toggle');
  return toggle;
}
const storedUser = () => JSON.parse(localStorage.getItem('user_data') ?? 'null') as User | null;

describe('the account rows', () => {
  it('shows the address with its badge and resends a verification mail with a cool-down', async () => {
    const { requests, user } = await openProfile({ ...SAMPLE_USER, is_email_verified: false });
    expect(screen.getByText('ada@example.test')).toBeInTheDocument();
    expect(screen.getByTestId('email-badge')).toHaveTextContent('Unverified');
    await user.click(screen.getByRole('button', { name: 'Resend verification' }));
    expect(await screen.findByRole('button', { name: '60s' })).toBeDisabled();
    expect(calls(requests, 'auth/resend-verification/').map((r) => r.body)).toEqual([
      { email: 'ada@example.test' },
    ]);
  });

  it('shows a verified address without the resend button', async () => {
    await openProfile();
    expect(screen.getByTestId('email-badge')).toHaveTextContent('Verified');
    expect(screen.queryByRole('button', { name: 'Resend verification' })).not.toBeInTheDocument();
  });

  it('names the social sign-in method only for a social account', async () => {
    localStorage.setItem('social_account', JSON.stringify({ provider: 'google', name: 'Ada L.' }));
    await openProfile();
    expect(screen.getByText('Sign-in method')).toBeInTheDocument();
    expect(screen.getByText('Google · Ada L.')).toBeInTheDocument();
  });
});

describe('the time zone', () => {
  it('searches, marks a choice pending, saves it and says so', async () => {
    const { requests, user } = await openProfile();
    await user.click(screen.getByTestId('timezone-button'));
    const search = await screen.findByPlaceholderText('Search timezone...');
    expect(search).toHaveFocus();
    await user.type(search, 'tokyo');
    const options = screen.getAllByRole('option');
    expect(options.map((o) => o.getAttribute('data-zone'))).toEqual(['Asia/Tokyo']);
    await user.click(screen.getByRole('option'));
    expect(screen.getByTestId('timezone-button')).toHaveTextContent('Tokyo');
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByText('Saved')).toBeInTheDocument();
    expect(calls(requests, 'auth/profile/', 'PATCH').map((r) => r.body)).toEqual([
      { timezone: 'Asia/Tokyo' },
    ]);
    expect(storedUser()?.timezone).toBe('Asia/Tokyo');
    expect(screen.queryByRole('button', { name: 'Save' })).not.toBeInTheDocument();
  });

  it('says when nothing matches, and offers no save for the zone already saved', async () => {
    const { user } = await openProfile();
    await user.click(screen.getByTestId('timezone-button'));
    await user.type(await screen.findByPlaceholderText('Search timezone...'), 'atlantis');
    expect(screen.getByText('No timezone found.')).toBeInTheDocument();
    await user.clear(screen.getByPlaceholderText('Search timezone...'));
    await user.type(screen.getByPlaceholderText('Search timezone...'), 'berlin');
    await user.click(screen.getByRole('option'));
    expect(screen.queryByRole('button', { name: 'Save' })).not.toBeInTheDocument();
  });

  it('shows a saved zone that is not in the list', async () => {
    await openProfile({ ...SAMPLE_USER, timezone: 'America/Halifax' });
    expect(screen.getByTestId('timezone-button')).toHaveTextContent('Halifax');
  });

  it.each([
    [{ timezone: ['Unknown time zone.'] }, 'Unknown time zone.'],
    [{ detail: 'Service unavailable.' }, 'Service unavailable.'],
  ])('a refusal %j shows in red and changes nothing', async (body, message) => {
    const { user } = await openProfile(SAMPLE_USER, (request) =>
      request.method === 'PATCH' ? jsonResponse(400, body) : undefined,
    );
    await user.click(screen.getByTestId('timezone-button'));
    await user.type(await screen.findByPlaceholderText('Search timezone...'), 'samoa');
    await user.click(screen.getByRole('option'));
    await user.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    expect(storedUser()?.timezone).toBe('Europe/Berlin');
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.getByTestId('timezone-button')).toHaveTextContent('Berlin');
  });

  it('does not bring the user back when the save answers after a sign-out', async () => {
    const answer = deferred<Response>();
    const { user } = await openProfile(SAMPLE_USER, (request) =>
      request.method === 'PATCH' ? answer.promise : undefined,
    );
    await user.click(screen.getByTestId('timezone-button'));
    await user.type(await screen.findByPlaceholderText('Search timezone...'), 'tokyo');
    await user.click(screen.getByRole('option'));
    await user.click(screen.getByRole('button', { name: 'Save' }));
    await user.click(within(screen.getByRole('main')).getByRole('button', { name: 'Sign Out' }));
    await waitFor(() => expect(storedUser()).toBeNull());
    await act(async () => {
      answer.resolve(jsonResponse(200, { user: { ...SAMPLE_USER, timezone: 'Asia/Tokyo' } }));
      await answer.promise;
    });
    expect(storedUser()).toBeNull();
  });
});

describe('use life areas', () => {
  it('turns areas off and keeps the check box still while it saves', async () => {
    const answer = deferred<Response>();
    const { requests, user } = await openProfile(SAMPLE_USER, (request) =>
      request.method === 'PATCH' ? answer.promise : undefined,
    );
    const box = screen.getByRole('checkbox', { name: 'Use life areas' });
    expect(box).toBeChecked();
    await user.click(box);
    expect(box).toBeDisabled();
    answer.resolve(jsonResponse(200, { user: { ...SAMPLE_USER, use_areas: false } }));
    await waitFor(() => expect(box).not.toBeChecked());
    expect(calls(requests, 'auth/profile/', 'PATCH').map((r) => r.body)).toEqual([
      { use_areas: false },
    ]);
  });

  it('counts a missing choice as on', async () => {
    const { requests, user } = await openProfile({ ...SAMPLE_USER, use_areas: null });
    await user.click(screen.getByRole('checkbox', { name: 'Use life areas' }));
    await waitFor(() =>
      expect(calls(requests, 'auth/profile/', 'PATCH')[0]?.body).toEqual({ use_areas: false }),
    );
  });
});

describe('the password', () => {
  async function openPasswordForm(user: User = SAMPLE_USER, override?: Override) {
    const view = await openProfile(user, override);
    const heading = user.has_password === false ? 'Create password' : 'Change password';
    await view.user.click(screen.getByRole('button', { name: heading }));
    return view;
  }

  it('shows "Change password" when the account does not say it has none', async () => {
    const withoutFlag: User = { ...SAMPLE_USER };
    delete withoutFlag.has_password;
    await openProfile(withoutFlag);
    expect(screen.getByRole('button', { name: 'Change password' })).toBeInTheDocument();
  });

  it('checks the fields before sending', async () => {
    const { requests, user } = await openPasswordForm();
    await user.type(screen.getByLabelText('New Password'), 'short');
    await user.type(screen.getByLabelText('Confirm New Password'), 'other');
    await user.click(screen.getByRole('button', { name: 'Change Password' }));
    expect(screen.getByText('Current password is required')).toBeInTheDocument();
    expect(screen.getByText('Password must be at least 8 characters')).toBeInTheDocument();
    expect(screen.getByText('Passwords do not match')).toBeInTheDocument();
    expect(calls(requests, 'auth/change-password/')).toEqual([]);
  });

  it('puts a wrong current password under its field, then changes it', async () => {
    let attempts = 0;
    const { requests, user } = await openPasswordForm(SAMPLE_USER, (request) => {
      if (request.path !== 'auth/change-password/') return undefined;
      attempts += 1;
      return attempts === 1
        ? jsonResponse(400, { current_password: ['Current password is incorrect.'] })
        : jsonResponse(200, { message: 'Password changed successfully.' });
    });
    await user.type(screen.getByLabelText('Current Password'), 'wrong one');
    await user.type(screen.getByLabelText('New Password'), 'new password');
    await user.type(screen.getByLabelText('Confirm New Password'), 'new password');
    await user.click(screen.getByRole('button', { name: 'Change Password' }));
    expect(await screen.findByText('Current password is incorrect.')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();

    await user.clear(screen.getByLabelText('Current Password'));
    await user.type(screen.getByLabelText('Current Password'), 'right one');
    await user.click(screen.getByRole('button', { name: 'Change Password' }));
    expect(await screen.findByText('Password changed successfully!')).toBeInTheDocument();
    expect(screen.getByLabelText('Current Password')).toHaveValue('');
    expect(screen.getByLabelText('New Password')).toHaveValue('');
    expect(calls(requests, 'auth/change-password/')[1]?.body).toEqual({
      current_password: 'right one',
      new_password: 'new password',
      new_password_confirm: 'new password',
    });
  });

  it('creates a password, then reads the profile and offers to change it', async () => {
    const { requests, user } = await openPasswordForm({ ...SAMPLE_USER, has_password: false });
    expect(screen.queryByLabelText('Current Password')).not.toBeInTheDocument();
    await user.type(screen.getByLabelText('New Password'), 'new password');
    await user.type(screen.getByLabelText('Confirm New Password'), 'new password');
    await user.click(screen.getByRole('button', { name: 'Set Password' }));
    expect(
      await screen.findByText(
        'Password set successfully! You can now sign in with your email and password.',
      ),
    ).toBeInTheDocument();
    expect(await screen.findByRole('button', { name: 'Change password' })).toBeInTheDocument();
    expect(screen.getByLabelText('Current Password')).toBeInTheDocument();
    expect(calls(requests, 'auth/change-password/')[0]?.body).toEqual({
      new_password: 'new password',
      new_password_confirm: 'new password',
    });
    expect(storedUser()?.has_password).toBe(true);
  });
});

describe('the destructive cards', () => {
  it.each([
    ['delete', true],
    ['Delete', false],
    ['delete ', false],
    [' delete', false],
    ['delet', false],
  ])('typing %j enables the buttons: %s', async (typed, enabled) => {
    const { user } = await openProfile();
    for (const [card, action] of [
      ['Clear all data', 'Clear all data'],
      ['Delete account', 'Delete my account'],
    ] as const) {
      const region = screen.getByRole('region', { name: card });
      await user.click(toggleOf(region));
      await user.type(within(region).getByPlaceholderText('Type "delete" to confirm'), typed);
      const button = within(region).getByRole('button', { name: action });
      if (enabled) expect(button).toBeEnabled();
      else expect(button).toBeDisabled();
    }
  });

  it('clears all data, reloads the tracking, and closes after two seconds', async () => {
    const { requests, user } = await openProfile();
    const region = screen.getByRole('region', { name: 'Clear all data' });
    await user.click(toggleOf(region));
    await user.type(within(region).getByPlaceholderText('Type "delete" to confirm'), 'delete');
    const trackingReads = calls(requests, 'time-tracking/current/', 'GET').length;
    await user.click(within(region).getByRole('button', { name: 'Clear all data' }));
    expect(await within(region).findByText('All data cleared successfully.')).toBeInTheDocument();
    expect(calls(requests, 'auth/clear-all-data/').map((r) => r.body)).toEqual([
      { confirmation: 'delete' },
    ]);
    await waitFor(() =>
      expect(calls(requests, 'time-tracking/current/', 'GET').length).toBeGreaterThan(
        trackingReads,
      ),
    );
    await waitFor(
      () => expect(within(region).queryByPlaceholderText(/Type/)).not.toBeInTheDocument(),
      { timeout: 3000 },
    );
  });

  it('shows why clearing failed, and empties the field when the card is toggled', async () => {
    const { user } = await openProfile(SAMPLE_USER, (request) =>
      request.path === 'auth/clear-all-data/' ? jsonResponse(500, {}) : undefined,
    );
    const region = screen.getByRole('region', { name: 'Clear all data' });
    const toggle = toggleOf(region);
    await user.click(toggle);
    await user.type(within(region).getByPlaceholderText('Type "delete" to confirm'), 'delete');
    await user.click(within(region).getByRole('button', { name: 'Clear all data' }));
    expect(await within(region).findByRole('alert')).toHaveTextContent('API Error: 500');
    await user.click(toggle);
    await user.click(toggle);
    expect(within(region).getByPlaceholderText('Type "delete" to confirm')).toHaveValue('');
    expect(within(region).queryByRole('alert')).not.toBeInTheDocument();
  });

  it('deletes the account and signs out', async () => {
    const { requests, router, user } = await openProfile();
    const region = screen.getByRole('region', { name: 'Delete account' });
    await user.click(toggleOf(region));
    await user.type(within(region).getByPlaceholderText('Type "delete" to confirm'), 'delete');
    await user.click(within(region).getByRole('button', { name: 'Delete my account' }));
    await waitFor(() => expect(router.state.location.pathname).not.toBe('/profile'));
    expect(calls(requests, 'auth/delete-account/').map((r) => r.body)).toEqual([
      { confirmation: 'delete' },
    ]);
    expect(localStorage.getItem('access_token')).toBeNull();
  });
});

describe('device settings and the tour', () => {
  it('offers Start at login only inside the desktop app, where the host keeps it', async () => {
    const web = await openProfile();
    expect(screen.queryByRole('switch', { name: 'Start at login' })).not.toBeInTheDocument();
    web.unmount();

    let entry = false;
    const host = installBridge((cmd, args) => {
      if (cmd === 'get_autostart') return Promise.resolve(entry);
      if (cmd === 'set_autostart') {
        if (args?.enabled === false)
          return Promise.reject('cannot remove the entry: Permission denied');
        entry = args?.enabled === true;
        return Promise.resolve(entry);
      }
      if (cmd === 'set_idle_threshold') return Promise.resolve({ available: false });
      return Promise.resolve(null);
    });
    try {
      const { user } = await openProfile();
      const toggle = await screen.findByRole('switch', { name: 'Start at login' });
      await waitFor(() => expect(toggle).toBeEnabled());
      expect(toggle).toHaveAttribute('aria-checked', 'false');
      await user.click(toggle);
      await waitFor(() => expect(toggle).toHaveAttribute('aria-checked', 'true'));
      expect(entry).toBe(true);
      // A refusal puts the switch back and says why.
      await user.click(toggle);
      expect(await screen.findByRole('alert')).toHaveTextContent(
        'Could not turn off Start at login: cannot remove the entry: Permission denied',
      );
      expect(toggle).toHaveAttribute('aria-checked', 'true');
      expect(host.calls.filter((c) => c.cmd === 'set_autostart').map((c) => c.args)).toEqual([
        { enabled: true },
        { enabled: false },
      ]);
    } finally {
      removeBridge();
    }
  });

  it('switches the battery saver and the theme at once', async () => {
    const { user } = await openProfile();
    await user.click(screen.getByRole('checkbox', { name: 'Battery saver' }));
    expect(document.documentElement).toHaveClass('reduced-animations');
    expect(localStorage.getItem('reduced-animations')).toBe('true');
    await user.click(screen.getByRole('button', { name: 'Dark' }));
    expect(screen.getByRole('button', { name: 'Dark' })).toHaveAttribute('aria-pressed', 'true');
    expect(localStorage.getItem('theme')).toBe('dark');
    expect(document.documentElement).toHaveClass('dark');
  });

  it.each([
    [true, '/settings/areas?tour=onboarding&offset=0&total=10'],
    [false, '/settings/activities?tour=onboarding&offset=0&total=8'],
  ])('restarting the tour with areas %s goes to %s', async (useAreas, address) => {
    const { requests, router, user } = await openProfile({ ...SAMPLE_USER, use_areas: useAreas });
    await user.click(screen.getByRole('button', { name: 'Restart tour' }));
    await waitFor(() =>
      expect(`${router.state.location.pathname}${router.state.location.search}`).toBe(address),
    );
    expect(calls(requests, 'auth/profile/', 'PATCH')[0]?.body).toEqual({
      onboarding_completed: false,
      activity_form_tour_completed: false,
    });
  });

  it('shows the tour’s last stop on the clear-data card and leaves for /track', async () => {
    const { router, user } = await openProfile(SAMPLE_USER, undefined, '/profile?tour=onboarding');
    expect(await screen.findByText('Clear All Data')).toBeInTheDocument();
    expect(screen.getByTestId('tour-counter')).toHaveTextContent('1 / 1');
    await user.click(screen.getByRole('button', { name: 'Got it!' }));
    await waitFor(() => expect(router.state.location.pathname).toBe('/track'));
  });
});
