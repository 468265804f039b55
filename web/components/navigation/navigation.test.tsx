import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { RouteObject } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import {
  profileService,
  renderApp,
  resetFrame,
  storeSession,
} from '@/components/test-support/render-app';
import { ThemeProvider } from '@/components/theme/theme-provider';
import { AuthProvider, useAuth } from '@/core/auth-provider';
import { deferred, SAMPLE_USER } from '@/core/test-helpers';

import { DesktopSidebar } from './desktop-sidebar';
import { sidebarVisible } from './use-sidebar-visible';
import Layout from '../../app/layout';

beforeEach(() => {
  resetFrame();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const sidebar = () => screen.queryByTestId('desktop-sidebar');
const shell = () => screen.getByTestId('app-shell');

describe('sidebar', () => {
  beforeEach(() => storeSession());

  it.each([
    ['/track', 'Track'],
    ['/history', 'History'],
    ['/statistics', 'Statistics'],
    ['/daily', 'Statistics'],
    ['/weekly', 'Statistics'],
    ['/monthly', 'Statistics'],
    ['/settings/areas', 'Settings'],
    ['/settings/activities', 'Settings'],
    ['/profile', 'Profile'],
  ])('on %s lights "%s" alone', async (path, label) => {
    const { router } = renderApp(path);
    // A screen's code loads on first visit; a busy machine can take longer than the default wait.
    const loaded = { timeout: 5_000 };
    await waitFor(() => expect(router.state.location.pathname).toBe(path), loaded);
    const nav = within(await screen.findByRole('navigation', { name: 'Main' }, loaded));
    const current = nav.getAllByRole('link').filter((link) => link.getAttribute('aria-current'));
    expect(current.map((link) => link.getAttribute('aria-label'))).toEqual([label]);
  });

  it('lists the five sections in order, with the logo leading to "/track"', async () => {
    renderApp('/history');
    const nav = within(await screen.findByRole('navigation', { name: 'Main' }));
    expect(
      nav
        .getAllByRole('link')
        .map((link) => [link.getAttribute('aria-label'), link.getAttribute('href')]),
    ).toEqual([
      ['Track', '/track'],
      ['History', '/history'],
      ['Statistics', '/statistics'],
      ['Settings', '/settings'],
      ['Profile', '/profile'],
    ]);
    expect(screen.getByRole('link', { name: 'Velmora' })).toHaveAttribute('href', '/track');
  });

  it('indents the page while it shows and hides while the root is flagged full screen', async () => {
    renderApp('/history');
    await screen.findByTestId('desktop-sidebar');
    expect(shell()).toHaveClass('pl-14');

    act(() => document.documentElement.setAttribute('data-fullscreen', 'true'));
    await waitFor(() => expect(sidebar()).not.toBeInTheDocument());
    expect(shell()).not.toHaveClass('pl-14');

    act(() => document.documentElement.removeAttribute('data-fullscreen'));
    expect(await screen.findByTestId('desktop-sidebar')).toBeInTheDocument();
    expect(shell()).toHaveClass('pl-14');
  });

  it('is not shown during onboarding', async () => {
    // The onboarding screen is only for a person who has not finished it.
    const user = { ...SAMPLE_USER, onboarding_completed: false };
    storeSession(user);
    renderApp('/onboarding', { service: profileService(user) });
    await screen.findByRole('heading', { name: 'Welcome to Velmora!' });
    expect(sidebar()).not.toBeInTheDocument();
  });

  it('switches between light and dark with "Theme" and stores the choice', async () => {
    localStorage.setItem('theme', 'light');
    renderApp('/history');
    const button = await screen.findByRole('button', { name: 'Theme' });
    expect(document.documentElement).toHaveClass('light');

    await userEvent.click(button);
    expect(document.documentElement).toHaveClass('dark');
    expect(document.documentElement).not.toHaveClass('light');
    expect(localStorage.getItem('theme')).toBe('dark');

    await userEvent.click(button);
    expect(document.documentElement).toHaveClass('light');
    expect(localStorage.getItem('theme')).toBe('light');
  });

  it.each([
    ['/history', 'History', '/signup', 'Create Account'],
    ['/track', 'Track Activities', '/signin', 'Sign In'],
  ])('"Sign Out" on %s leaves the guard to send the user on', async (path, here, to, title) => {
    // Started as the window starts, so the session is restored before the screen is reached.
    const { router, requests } = renderApp('/');
    await screen.findByRole('heading', { level: 1, name: 'Track Activities' });
    await act(() => router.navigate(path));
    await screen.findByRole('heading', { level: 1, name: here });
    await userEvent.click(screen.getByRole('button', { name: 'Sign Out' }));

    expect(await screen.findByRole('heading', { level: 1, name: title })).toBeInTheDocument();
    expect(router.state.location.pathname).toBe(to);
    expect(requests.map((r) => r.path)).toContain('auth/logout/');
    expect(localStorage.getItem('access_token')).toBeNull();
    expect(sidebar()).not.toBeInTheDocument();
  });

  it('marks "Track" with the running dot while a timer runs', async () => {
    const table = (isTracking: boolean): RouteObject[] => [
      {
        path: '*',
        Component: () => (
          <ThemeProvider>
            <AuthProvider>
              <DesktopSidebar isTracking={isTracking} />
            </AuthProvider>
          </ThemeProvider>
        ),
      },
    ];
    const running = renderApp('/history', { table: table(true) });
    const track = await screen.findByRole('link', { name: 'Track' });
    expect(within(track).getByTestId('tracking-dot')).toBeInTheDocument();
    running.unmount();

    renderApp('/history', { table: table(false) });
    expect(await screen.findByRole('link', { name: 'Track' })).toBeInTheDocument();
    expect(screen.queryByTestId('tracking-dot')).not.toBeInTheDocument();
  });
});

describe('sidebarVisible', () => {
  const shown = { isAuthenticated: true, isLoading: false, pathname: '/track', fullscreen: false };
  it.each([
    ['a settled session', shown, true],
    ['no session', { ...shown, isAuthenticated: false }, false],
    ['a sign-in call running', { ...shown, isLoading: true }, false],
    ['onboarding', { ...shown, pathname: '/onboarding' }, false],
    ['a path under onboarding', { ...shown, pathname: '/onboarding/areas' }, false],
    ['full screen', { ...shown, fullscreen: true }, false],
  ])('with %s: %s', (_, state, expected) => {
    expect(sidebarVisible(state)).toBe(expected);
  });
});

describe('header', () => {
  it('offers sign-in and sign-up to a signed-out visitor', async () => {
    renderApp('/verify-email');
    const banner = await screen.findByRole('banner');
    expect(within(banner).getByRole('link', { name: /Velmora/ })).toHaveAttribute(
      'href',
      '/signin',
    );
    expect(within(banner).getByText('Time Management Platform')).toBeInTheDocument();
    expect(within(banner).getByRole('button', { name: 'Toggle theme' })).toBeInTheDocument();
    expect(within(banner).getByRole('link', { name: 'Sign In' })).toHaveAttribute(
      'href',
      '/signin',
    );
    expect(within(banner).getByRole('link', { name: 'Sign Up' })).toHaveAttribute(
      'href',
      '/signup',
    );
  });

  it('puts the buttons into a side sheet on narrow windows', async () => {
    localStorage.setItem('theme', 'light');
    renderApp('/verify-email');
    await userEvent.click(await screen.findByRole('button', { name: 'Open menu' }));

    const sheet = await screen.findByRole('dialog', { name: 'Menu' });
    expect(within(sheet).getByRole('link', { name: 'Sign In' })).toBeInTheDocument();
    expect(within(sheet).getByRole('link', { name: 'Sign Up' })).toBeInTheDocument();
    await userEvent.click(within(sheet).getByRole('switch', { name: 'Theme' }));
    expect(document.documentElement).toHaveClass('dark');

    await userEvent.click(within(sheet).getByRole('button', { name: 'Close menu' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
  });

  it.each(['/signin', '/signup', '/forgot-password', '/reset-password/abc'])(
    'is left out on %s, which draws its own card',
    async (path) => {
      renderApp(path);
      await screen.findByRole('heading', { level: 1 });
      expect(screen.queryByRole('banner')).not.toBeInTheDocument();
    },
  );

  it('renders nothing for a signed-in user', async () => {
    storeSession();
    renderApp('/history');
    await screen.findByTestId('desktop-sidebar');
    expect(screen.queryByRole('link', { name: 'Sign Up' })).not.toBeInTheDocument();
  });

  it('shows only the brand and the theme toggle while a sign-in call runs', async () => {
    const answer = deferred<Response>();
    function SignInNow() {
      const { login } = useAuth();
      return (
        <button
          type="button"
          onClick={() => void login('ada@example.test', 'pw').catch(() => undefined)}
        >
          go
        </button>
      );
    }
    const table: RouteObject[] = [
      { path: '/', Component: Layout, children: [{ path: '*', Component: SignInNow }] },
    ];
    renderApp('/verify-email', { table, service: () => answer.promise });
    await userEvent.click(await screen.findByRole('button', { name: 'go' }));

    const banner = await screen.findByRole('banner');
    await waitFor(() =>
      expect(within(banner).queryByRole('link', { name: 'Sign In' })).not.toBeInTheDocument(),
    );
    expect(within(banner).getByRole('link', { name: /Velmora/ })).toHaveAttribute('href', '/');
    expect(within(banner).getByRole('button', { name: 'Toggle theme' })).toBeInTheDocument();
    expect(sidebar()).not.toBeInTheDocument();
    answer.reject(new TypeError('offline'));
  });
});
