/**
 * Test support for the frame: the real route table in a memory router, with a stored session
 * and a stand-in service. Imported by tests only.
 */
import { render } from '@testing-library/react';
import { createMemoryRouter, RouterProvider, type RouteObject } from 'react-router';
import { vi } from 'vitest';

import { routes } from '@/app/routes';
import { apiClient } from '@/core/api-client';
import { dataStore } from '@/core/data-store';
import { pageLocation } from '@/core/page-location';
import type { User } from '@/core/records';
import {
  jsonResponse,
  SAMPLE_USER,
  stubFetch,
  tokenExpiringIn,
  type Handler,
} from '@/core/test-helpers';

export const API_BASE = apiClient.getBaseURL();

/** Puts a valid session for `user` into local storage, as a previous run would have left it. */
export function storeSession(user: User = SAMPLE_USER): void {
  localStorage.setItem('access_token', tokenExpiringIn(600));
  localStorage.setItem('refresh_token', 'refresh-token');
  localStorage.setItem('user_data', JSON.stringify(user));
}

/** A service that knows one profile; other requests answer 404. */
export function profileService(user: User = SAMPLE_USER): Handler {
  return (request) => {
    if (request.path === 'auth/profile/' && request.method === 'GET') {
      return jsonResponse(200, { user });
    }
    if (request.path === 'auth/logout/') return jsonResponse(200, {});
    return jsonResponse(404, { detail: 'Not found.' });
  };
}

/** Clean storage, a quiet console and no real page loads; call from beforeEach. */
export function resetFrame(): void {
  localStorage.clear();
  sessionStorage.clear();
  apiClient.resetSessionState();
  dataStore.clearCache();
  document.documentElement.removeAttribute('data-fullscreen');
  document.documentElement.className = '';
  vi.spyOn(pageLocation, 'assign').mockImplementation(() => undefined);
  vi.spyOn(pageLocation, 'replace').mockImplementation(() => undefined);
}

export function renderApp(
  path: string,
  { service = profileService(), table = routes }: { service?: Handler; table?: RouteObject[] } = {},
) {
  const requests = stubFetch(API_BASE, service);
  const router = createMemoryRouter(table, { initialEntries: [path] });
  const view = render(<RouterProvider router={router} />);
  return { router, requests, ...view };
}
