import { render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { describe, expect, it } from 'vitest';

import type { PagePath } from './route-paths';
import { routes } from './routes';

function renderAt(path: string) {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  render(<RouterProvider router={router} />);
  return router;
}

// What each screen shows at this stage: its title, and for the settings tabs the tab's name.
const SCREENS: Record<Exclude<PagePath, '/' | '/settings'>, [string, string?]> = {
  '/signin': ['Sign In'],
  '/signup': ['Create Account'],
  '/forgot-password': ['Forgot Password'],
  '/reset-password': ['Reset Your Password'],
  '/verify-email': ['Email Verification'],
  '/onboarding': ['Welcome to Velmora!'],
  '/track': ['Track Activities'],
  '/daily': ['Daily View'],
  '/weekly': ['Weekly View'],
  '/monthly': ['Monthly View'],
  '/history': ['History'],
  '/statistics': ['Statistics'],
  '/settings/activities': ['Settings', 'Activities'],
  '/settings/areas': ['Settings', 'Life Areas'],
  '/profile': ['Profile'],
  '/macos': ['Velmora for macOS'],
};

describe('route table', () => {
  it.each(Object.entries(SCREENS))('%s shows its screen', async (path, [title, subtitle]) => {
    const router = renderAt(path);
    expect(await screen.findByRole('heading', { level: 1, name: title })).toBeInTheDocument();
    if (subtitle) expect(screen.getByText(subtitle)).toBeInTheDocument();
    expect(screen.queryByText('This page could not be found.')).not.toBeInTheDocument();
    expect(router.state.location.pathname).toBe(path);
  });

  it.each([
    ['/', '/signin', 'Sign In'],
    ['/settings', '/settings/areas', 'Settings'],
  ])('%s replaces itself with %s', async (from, to, title) => {
    const router = renderAt(from);
    expect(await screen.findByRole('heading', { level: 1, name: title })).toBeInTheDocument();
    expect(router.state.location.pathname).toBe(to);
    // A replacement leaves no entry to go back to.
    expect(router.state.historyAction).toBe('REPLACE');
  });

  it.each([
    ['/verify-email/abc123', 'Email Verification'],
    ['/reset-password/abc123', 'Reset Your Password'],
  ])('the mailed link %s opens its screen', async (path, title) => {
    renderAt(path);
    expect(await screen.findByRole('heading', { level: 1, name: title })).toBeInTheDocument();
  });

  it.each(['/no-such-page', '/blog', '/settings/unknown', '/signin/extra'])(
    '%s renders the not-found page',
    async (path) => {
      renderAt(path);
      expect(await screen.findByText('This page could not be found.')).toBeInTheDocument();
      expect(screen.getByRole('heading', { level: 1, name: '404' })).toBeInTheDocument();
    },
  );
});
