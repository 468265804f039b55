import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import {
  profileService,
  renderApp,
  resetFrame,
  storeSession,
} from '@/components/test-support/render-app';
import { pageLocation } from '@/core/page-location';
import { deferred, jsonResponse, SAMPLE_USER, tokenExpiringIn } from '@/core/test-helpers';

import type { PagePath } from './route-paths';

// A screen that fails to render, to show where failures end up.
vi.mock('./macos/page', () => ({
  default: function BrokenPage(): never {
    throw new Error('broken screen');
  },
}));

let errorLog: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  resetFrame();
  errorLog = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const heading = (name: string) => screen.findByRole('heading', { level: 1, name });

// What each screen shows at this stage: its title, and for the settings tabs the tab's name.
const SIGNED_IN_SCREENS: Partial<Record<PagePath, [string, string?]>> = {
  '/track': ['Track Activities'],
  '/daily': ['Daily View'],
  '/weekly': ['Weekly View'],
  '/monthly': ['Monthly View'],
  '/history': ['History'],
  '/statistics': ['Statistics'],
  '/settings/activities': ['Settings', 'Manage your life areas and activities'],
  '/settings/areas': ['Settings', 'Manage your life areas and activities'],
  '/profile': ['Profile'],
};

const GUEST_SCREENS: Partial<Record<PagePath, string>> = {
  '/signin': 'Sign In',
  '/signup': 'Create Account',
  '/forgot-password': 'Forgot Password',
  '/reset-password': 'Reset Your Password',
};

describe('without a session', () => {
  it.each(Object.entries(GUEST_SCREENS))('%s shows its screen', async (path, title) => {
    const { router } = renderApp(path);
    expect(await heading(title)).toBeInTheDocument();
    expect(router.state.location.pathname).toBe(path);
  });

  it.each([
    ['/verify-email', 'Email Verification'],
    ['/verify-email/abc123', 'Email Verification'],
    ['/reset-password/abc123', 'Reset Your Password'],
  ])('%s opens without a guard', async (path, title) => {
    renderApp(path);
    expect(await heading(title)).toBeInTheDocument();
  });

  it('"/onboarding" guards itself: a visitor goes to "/signin"', async () => {
    const { router } = renderApp('/onboarding');
    await waitFor(() => expect(router.state.location.pathname).toBe('/signin'));
    expect(router.state.historyAction).toBe('REPLACE');
  });

  it.each(Object.keys(SIGNED_IN_SCREENS).filter((path) => path !== '/track'))(
    '%s pushes to "/signup", so Back returns',
    async (path) => {
      const { router } = renderApp(path);
      expect(await heading('Create Account')).toBeInTheDocument();
      expect(router.state.location.pathname).toBe('/signup');
      expect(router.state.historyAction).toBe('PUSH');
    },
  );

  it.each([
    ['/', '/signin', 'Sign In'],
    ['/track', '/signin', 'Sign In'],
    ['/settings', '/signup', 'Create Account'],
  ])('%s ends on %s', async (from, to, title) => {
    const { router } = renderApp(from);
    expect(await heading(title)).toBeInTheDocument();
    expect(router.state.location.pathname).toBe(to);
  });

  it('"/" replaces itself, leaving nothing to go back to', async () => {
    const { router } = renderApp('/');
    await heading('Sign In');
    expect(router.state.historyAction).toBe('REPLACE');
  });

  it.each(['/no-such-page', '/blog', '/settings/unknown', '/signin/extra'])(
    '%s renders the not-found page',
    async (path) => {
      renderApp(path);
      expect(await screen.findByText('This page could not be found.')).toBeInTheDocument();
      expect(screen.getByRole('heading', { level: 1, name: '404' })).toBeInTheDocument();
    },
  );
});

describe('with a stored session', () => {
  beforeEach(() => storeSession());

  // NOTE: "/track" watches the sign-in flag, not the restore, so a fresh load of it passes
  // through "/signin" and comes back; the end state is what counts.
  it.each(Object.entries(SIGNED_IN_SCREENS) as [string, [string, string?]][])(
    '%s shows its screen',
    async (path, [title, sub]) => {
      const { router } = renderApp(path);
      await waitFor(() => expect(router.state.location.pathname).toBe(path));
      expect(await heading(title)).toBeInTheDocument();
      if (sub) expect(screen.getByText(`— ${sub}`)).toBeInTheDocument();
    },
  );

  it('"/" replaces itself with "/track"', async () => {
    const { router } = renderApp('/');
    expect(await heading('Track Activities')).toBeInTheDocument();
    expect(router.state.location.pathname).toBe('/track');
    expect(router.state.historyAction).toBe('REPLACE');
    expect(screen.queryByRole('heading', { name: 'Sign In' })).not.toBeInTheDocument();
  });

  it.each(Object.keys(GUEST_SCREENS))('%s sends the user on to "/track"', async (path) => {
    const { router } = renderApp(path);
    expect(await heading('Track Activities')).toBeInTheDocument();
    expect(router.state.historyAction).toBe('REPLACE');
  });

  it.each([
    [true, '/settings/areas'],
    [null, '/settings/areas'],
    [undefined, '/settings/areas'],
    [false, '/settings/activities'],
  ])('"/settings" with use_areas %s opens %s', async (useAreas, target) => {
    const user = { ...SAMPLE_USER, use_areas: useAreas };
    storeSession(user);
    const { router } = renderApp('/settings', { service: profileService(user) });
    await waitFor(() => expect(router.state.location.pathname).toBe(target));
    expect(router.state.historyAction).toBe('REPLACE');
  });

  it('sends a user who has finished onboarding from "/onboarding" to "/track"', async () => {
    const user = { ...SAMPLE_USER, onboarding_completed: true };
    storeSession(user);
    const { router } = renderApp('/onboarding', { service: profileService(user) });
    await waitFor(() => expect(router.state.location.pathname).toBe('/track'));
    expect(router.state.historyAction).toBe('REPLACE');
  });

  it('sends a user who has not finished onboarding from "/track" to "/onboarding"', async () => {
    const user = { ...SAMPLE_USER, onboarding_completed: false };
    storeSession(user);
    const { router } = renderApp('/track', { service: profileService(user) });
    expect(await heading('Welcome to Velmora!')).toBeInTheDocument();
    expect(router.state.location.pathname).toBe('/onboarding');
  });

  it('keeps that user on "/track" during the onboarding tour', async () => {
    const user = { ...SAMPLE_USER, onboarding_completed: false };
    storeSession(user);
    // Reached inside the app, as the tour does, after the session was restored.
    const { router } = renderApp('/history', { service: profileService(user) });
    await heading('History');
    await act(() => router.navigate('/track?tour=onboarding'));
    expect(await heading('Track Activities')).toBeInTheDocument();
    expect(router.state.location.pathname).toBe('/track');
  });
});

describe('while the session is restored', () => {
  // An expired access token makes the restore wait for the refresh, which the test holds.
  function storeExpiredSession() {
    localStorage.setItem('access_token', tokenExpiringIn(-60));
    localStorage.setItem('refresh_token', 'refresh-token');
    localStorage.setItem('user_data', JSON.stringify(SAMPLE_USER));
  }

  it.each([
    ['/history', 'Loading your dashboard...'],
    ['/signin', 'Loading...'],
  ])('%s shows "%s"', async (path, text) => {
    storeExpiredSession();
    const refresh = deferred<Response>();
    renderApp(path, { service: () => refresh.promise });
    // The guard shows its text only once the route's page module has loaded; a cold test
    // worker can take longer than the default second for that.
    expect(await screen.findByText(text, {}, { timeout: 5000 })).toBeInTheDocument();
    refresh.resolve(jsonResponse(401, { detail: 'Token is invalid' }));
  });

  it('"/" shows nothing until the restore decides', async () => {
    storeExpiredSession();
    const refresh = deferred<Response>();
    const { router, container } = renderApp('/', { service: () => refresh.promise });
    // The router draws nothing until the start page's module has loaded; only then does an
    // empty frame mean the page is waiting for the restore.
    await waitFor(() => expect(container.querySelector('main')).not.toBeNull());
    await new Promise((done) => setTimeout(done, 20));
    expect(router.state.location.pathname).toBe('/');
    expect(container.querySelector('main')).toBeEmptyDOMElement();
    expect(screen.queryByTestId('desktop-sidebar')).not.toBeInTheDocument();
    refresh.resolve(jsonResponse(401, { detail: 'Token is invalid' }));
    expect(await heading('Sign In')).toBeInTheDocument();
  });
});

describe('a broken stored session', () => {
  it.each([
    ['user data that is not JSON', { access_token: tokenExpiringIn(600), user_data: '{oops' }],
    ['a token that cannot be read', { access_token: 'garbage', user_data: '{}' }],
    ['a token without a user', { access_token: tokenExpiringIn(600) }],
  ])('with %s, "/" settles on the sign-in page', async (_, stored) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    const { router } = renderApp('/');
    expect(await heading('Sign In')).toBeInTheDocument();
    const settled = router.state.location.key;
    await new Promise((done) => setTimeout(done, 50));
    // No guard bounces it on: the location stays where it landed.
    expect(router.state.location.key).toBe(settled);
    expect(router.state.location.pathname).toBe('/signin');
  });
});

describe('a failing screen', () => {
  it('shows the error screen, whose "Sign In" clears the session and reloads sign-in', async () => {
    storeSession();
    localStorage.setItem('social_account', JSON.stringify({ provider: 'google', name: 'Ada' }));
    localStorage.setItem('theme', 'dark');
    renderApp('/macos');

    expect(
      await screen.findByRole('heading', { name: 'Something went wrong' }),
    ).toBeInTheDocument();
    expect(
      screen.getByText('An unexpected error occurred. Please try signing in again.'),
    ).toBeInTheDocument();
    expect(errorLog).toHaveBeenCalledWith(
      'ErrorBoundary caught an error:',
      expect.objectContaining({ message: 'broken screen' }),
      expect.any(String),
    );

    await userEvent.click(screen.getByRole('button', { name: 'Sign In' }));
    for (const key of ['access_token', 'refresh_token', 'user_data', 'social_account']) {
      expect(localStorage.getItem(key)).toBeNull();
    }
    expect(localStorage.getItem('theme')).toBe('dark');
    expect(pageLocation.assign).toHaveBeenCalledWith('/signin');
  });
});
