import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { apiClient, SESSION_EXPIRED_EVENT } from './api-client';
import { AuthProvider, useAuth, type AuthContextValue } from './auth-provider';
import { dataStore } from './data-store';
import { pageLocation } from './page-location';
import {
  deferred,
  jsonResponse,
  SAMPLE_USER,
  stubFetch,
  textResponse,
  tokenExpiringIn,
  type Handler,
  type RecordedRequest,
} from './test-helpers';
import { STORAGE_KEYS, TokenStore } from './token-store';

const BASE = apiClient.getBaseURL();
const FRESH_USER = { ...SAMPLE_USER, onboarding_completed: false, added_later: 'kept' };

function wrapper({ children }: { children: ReactNode }) {
  return <AuthProvider>{children}</AuthProvider>;
}

function renderAuth() {
  return renderHook(() => useAuth(), { wrapper });
}

async function settled(result: { current: AuthContextValue }) {
  await waitFor(() => expect(result.current.isInitializing).toBe(false));
}

let assignSpy: ReturnType<typeof vi.spyOn>;
let errorLog: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  apiClient.resetSessionState();
  dataStore.clearCache();
  assignSpy = vi.spyOn(pageLocation, 'assign').mockImplementation(() => undefined);
  vi.spyOn(pageLocation, 'replace').mockImplementation(() => undefined);
  errorLog = vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('start-up restore', () => {
  const valid = tokenExpiringIn(600);
  const expired = tokenExpiringIn(-60);
  const renewed = tokenExpiringIn(900);
  const profileOk: Handler = (r) =>
    r.path === 'token/refresh/'
      ? jsonResponse(200, { access: renewed, refresh: 'refresh-2' })
      : jsonResponse(200, { user: FRESH_USER });

  it.each<
    [
      string,
      Record<string, string>,
      Handler,
      {
        signedIn: boolean;
        email?: string;
        requests: string[];
        stored: string[];
        log?: string;
      },
    ]
  >([
    [
      'a valid token and cached user: signed in, then the profile is refreshed',
      { access_token: valid, refresh_token: 'r', user_data: JSON.stringify(SAMPLE_USER) },
      profileOk,
      {
        signedIn: true,
        email: FRESH_USER.email,
        requests: ['auth/profile/'],
        stored: ['access_token', 'refresh_token', 'user_data'],
      },
    ],
    [
      'a valid token while the network is down: signed in on the cached user',
      { access_token: valid, user_data: JSON.stringify(SAMPLE_USER) },
      () => Promise.reject(new TypeError('Failed to fetch')),
      {
        signedIn: true,
        email: SAMPLE_USER.email,
        requests: ['auth/profile/'],
        stored: ['access_token', 'user_data'],
        log: 'Failed to refresh profile:',
      },
    ],
    [
      'an expired token with a refresh token: one refresh, then signed in',
      { access_token: expired, refresh_token: 'r', user_data: JSON.stringify(SAMPLE_USER) },
      profileOk,
      {
        signedIn: true,
        email: FRESH_USER.email,
        requests: ['token/refresh/', 'auth/profile/'],
        stored: ['access_token', 'refresh_token', 'user_data'],
      },
    ],
    [
      'a token that is not a JSON Web Token counts as expired and is refreshed',
      { access_token: 'opaque', refresh_token: 'r', user_data: JSON.stringify(SAMPLE_USER) },
      profileOk,
      {
        signedIn: true,
        email: FRESH_USER.email,
        requests: ['token/refresh/', 'auth/profile/'],
        stored: ['access_token', 'refresh_token', 'user_data'],
      },
    ],
    [
      'an expired token whose refresh is refused: storage cleared',
      {
        access_token: expired,
        refresh_token: 'r',
        user_data: JSON.stringify(SAMPLE_USER),
        social_account: '{"provider":"google","name":"Ada"}',
      },
      () => jsonResponse(401, { detail: 'Token is invalid' }),
      { signedIn: false, requests: ['token/refresh/'], stored: [] },
    ],
    [
      'an expired token without a refresh token: storage cleared, nothing sent',
      { access_token: expired, user_data: JSON.stringify(SAMPLE_USER) },
      profileOk,
      { signedIn: false, requests: [], stored: [] },
    ],
    [
      'a valid token without a cached user: storage cleared',
      { access_token: valid, refresh_token: 'r' },
      profileOk,
      { signedIn: false, requests: [], stored: [] },
    ],
    [
      'a stray social account alone: removed',
      { social_account: '{"provider":"apple","name":"Ada"}' },
      profileOk,
      { signedIn: false, requests: [], stored: [] },
    ],
    [
      'a corrupt cached user: reported, signed out, storage untouched',
      { access_token: valid, user_data: '{not json' },
      profileOk,
      {
        signedIn: false,
        requests: [],
        stored: ['access_token', 'user_data'],
        log: 'Auth initialization error:',
      },
    ],
  ])('%s', async (_case, stored, handler, expected) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    const requests = stubFetch(BASE, handler);
    const { result } = renderAuth();
    await settled(result);
    await waitFor(() => expect(requests.map((r) => r.path)).toEqual(expected.requests));

    expect(result.current.isAuthenticated).toBe(expected.signedIn);
    if (expected.email) {
      await waitFor(() => expect(result.current.user?.email).toBe(expected.email));
    } else {
      expect(result.current.user).toBeNull();
    }
    expect(Object.keys(localStorage).sort()).toEqual(expected.stored);
    if (expected.log) expect(errorLog).toHaveBeenCalledWith(expected.log, expect.anything());
  });

  it('stays initializing until the refreshed session is complete, keeping the old refresh token', async () => {
    localStorage.setItem(STORAGE_KEYS.accessToken, expired);
    localStorage.setItem(STORAGE_KEYS.refreshToken, 'refresh-1');
    localStorage.setItem(STORAGE_KEYS.user, JSON.stringify(SAMPLE_USER));
    const profile = deferred<Response>();
    stubFetch(BASE, (r) =>
      r.path === 'token/refresh/' ? jsonResponse(200, { access: renewed }) : profile.promise,
    );
    const { result } = renderAuth();
    await waitFor(() => expect(TokenStore.getAccessToken()).toBe(renewed));
    expect(result.current.isInitializing).toBe(true);

    profile.resolve(jsonResponse(200, { user: FRESH_USER }));
    await settled(result);
    expect(result.current.tokens).toEqual({ access: renewed, refresh: 'refresh-1' });
    expect(result.current.user).toEqual(FRESH_USER);
    expect(TokenStore.getUser()).toEqual(FRESH_USER);
  });

  it('opens at once on the cached user with an empty refresh token when none is stored', async () => {
    localStorage.setItem(STORAGE_KEYS.accessToken, valid);
    localStorage.setItem(STORAGE_KEYS.user, JSON.stringify(SAMPLE_USER));
    localStorage.setItem(STORAGE_KEYS.socialAccount, '{"provider":"google","name":"Ada"}');
    stubFetch(BASE, () => new Promise<Response>(() => undefined));
    const { result } = renderAuth();
    await settled(result);
    expect(result.current).toMatchObject({
      isAuthenticated: true,
      user: SAMPLE_USER,
      tokens: { access: valid, refresh: '' },
      socialAccount: { provider: 'google', name: 'Ada' },
    });
  });

  it('stays signed out when the refreshed token is refused at once', async () => {
    localStorage.setItem(STORAGE_KEYS.accessToken, expired);
    localStorage.setItem(STORAGE_KEYS.refreshToken, 'r');
    localStorage.setItem(STORAGE_KEYS.user, JSON.stringify(SAMPLE_USER));
    stubFetch(BASE, (r) =>
      r.path === 'token/refresh/'
        ? jsonResponse(200, { access: renewed })
        : jsonResponse(401, { detail: 'revoked' }),
    );
    const { result } = renderAuth();
    await settled(result);
    expect(result.current.isAuthenticated).toBe(false);
    expect(localStorage.length).toBe(0);
    expect(assignSpy).toHaveBeenCalledWith('/signin');
  });
});

describe('sign-in and sign-up', () => {
  const authResult = (social: unknown = null) => ({
    tokens: { access: 'access-new', refresh: 'refresh-new' },
    user: SAMPLE_USER,
    social_account: social,
  });

  type Operation = (auth: AuthContextValue) => Promise<unknown>;
  const OPERATIONS: [string, Operation, string, string][] = [
    ['login', (a) => a.login('ada@example.test', 'pw'), 'auth/login/', 'Login failed'],
    [
      'signup',
      (a) => a.signup('ada@example.test', 'pw', 'pw', 'captcha', 'Europe/Berlin'),
      'auth/signup/',
      'Signup failed',
    ],
    [
      'loginWithGoogle',
      (a) => a.loginWithGoogle('id-token'),
      'auth/google/',
      'Google login failed',
    ],
    [
      'loginWithGoogleCode',
      (a) => a.loginWithGoogleCode('code', 'http://127.0.0.1:21849/callback'),
      'auth/google/',
      'Google login failed',
    ],
    [
      'loginWithApple',
      (a) => a.loginWithApple('id-token', 'Ada', 'L'),
      'auth/apple/',
      'Apple login failed',
    ],
    [
      'loginWithAppleCode',
      (a) => a.loginWithAppleCode('code', 'https://r.test/cb', 'svc'),
      'auth/apple/',
      'Apple login failed',
    ],
  ];

  it.each(OPERATIONS)(
    '%s: keeps the service message, else "%s"',
    async (_name, run, path, fallback) => {
      stubFetch(BASE, () => jsonResponse(400, { detail: 'Account is locked.' }));
      const { result } = renderAuth();
      await settled(result);
      await act(() => expect(run(result.current)).rejects.toThrow('Account is locked.'));
      expect(result.current).toMatchObject({ error: 'Account is locked.', isLoading: false });

      vi.stubGlobal('fetch', vi.fn().mockRejectedValue(new TypeError('')));
      await act(() => expect(run(result.current)).rejects.toThrow());
      expect(result.current.error).toBe(fallback);
      act(() => result.current.clearError());
      expect(result.current.error).toBeNull();
      expect(path).toMatch(/^auth\//);
    },
  );

  it.each(OPERATIONS)('%s: stores and holds the new session', async (name, run, path) => {
    const social = name.startsWith('loginWith');
    const requests = stubFetch(BASE, () =>
      jsonResponse(200, authResult(social ? { provider: 'google', name: 'Ada' } : null)),
    );
    const { result } = renderAuth();
    await settled(result);
    await act(() => run(result.current));
    expect(requests.map((r) => r.path)).toEqual([path]);
    expect(result.current).toMatchObject({
      isAuthenticated: true,
      isLoading: false,
      error: null,
      user: SAMPLE_USER,
      tokens: { access: 'access-new', refresh: 'refresh-new' },
      socialAccount: social ? { provider: 'google', name: 'Ada' } : null,
    });
    expect(TokenStore.getAccessToken()).toBe('access-new');
    expect(TokenStore.getSocialAccount()).toEqual(
      social ? { provider: 'google', name: 'Ada' } : null,
    );
  });

  it('marks the call as loading while it runs', async () => {
    const answer = deferred<Response>();
    stubFetch(BASE, () => answer.promise);
    const { result } = renderAuth();
    await settled(result);
    let login: Promise<unknown> = Promise.resolve();
    act(() => {
      login = result.current.login('a@b.test', 'pw');
    });
    expect(result.current.isLoading).toBe(true);
    answer.resolve(jsonResponse(200, authResult()));
    await act(() => login);
    expect(result.current.isLoading).toBe(false);
  });

  it.each([
    ['+03:00', 'UTC'],
    ['-0500', 'UTC'],
    ['America/New_York', 'America/New_York'],
  ])('social sign-in on a device in zone %s sends %s', async (zone, sent) => {
    const requests = stubFetch(BASE, () => jsonResponse(200, authResult()));
    const { result } = renderAuth();
    await settled(result);
    const realOptions = Intl.DateTimeFormat.prototype.resolvedOptions;
    vi.spyOn(Intl.DateTimeFormat.prototype, 'resolvedOptions').mockImplementation(function (
      this: Intl.DateTimeFormat,
    ) {
      return { ...realOptions.call(this), timeZone: zone };
    });
    await act(() => result.current.loginWithGoogleCode('code', 'http://127.0.0.1:21849/'));
    expect((requests[0]?.body as { timezone: string }).timezone).toBe(sent);
  });

  it('email sign-in after a Google session leaves no social account behind', async () => {
    stubFetch(BASE, (r: RecordedRequest) =>
      jsonResponse(
        200,
        authResult(r.path === 'auth/google/' ? { provider: 'google', name: 'Ada' } : null),
      ),
    );
    const { result } = renderAuth();
    await settled(result);
    await act(() => result.current.loginWithGoogle('id'));
    expect(result.current.socialAccount).not.toBeNull();
    await act(() => result.current.login('ada@example.test', 'pw'));
    expect(result.current.socialAccount).toBeNull();
    expect(localStorage.getItem(STORAGE_KEYS.socialAccount)).toBeNull();
  });
});

describe('ending the session', () => {
  async function signedIn() {
    localStorage.setItem(STORAGE_KEYS.accessToken, tokenExpiringIn(600));
    localStorage.setItem(STORAGE_KEYS.refreshToken, 'r');
    localStorage.setItem(STORAGE_KEYS.user, JSON.stringify(SAMPLE_USER));
    const rendered = renderAuth();
    await waitFor(() => expect(rendered.result.current.isAuthenticated).toBe(true));
    return rendered;
  }

  it('logout clears everything even when the service cannot be reached', async () => {
    const clearCache = vi.spyOn(dataStore, 'clearCache');
    stubFetch(BASE, (r) =>
      r.path === 'auth/logout/'
        ? Promise.reject(new TypeError('Failed to fetch'))
        : jsonResponse(200, { user: SAMPLE_USER }),
    );
    const { result } = await signedIn();
    await act(() => result.current.logout());
    expect(localStorage.length).toBe(0);
    expect(clearCache).toHaveBeenCalled();
    expect(result.current).toMatchObject({
      user: null,
      tokens: null,
      socialAccount: null,
      isAuthenticated: false,
      isInitializing: false,
    });
    expect(errorLog).toHaveBeenCalledWith('Logout error:', expect.any(TypeError));
    expect(assignSpy).not.toHaveBeenCalled();
  });

  it('signs out and loads the sign-in page when the session expires', async () => {
    const clearCache = vi.spyOn(dataStore, 'clearCache');
    stubFetch(BASE, () => jsonResponse(200, { user: SAMPLE_USER }));
    const { result } = await signedIn();
    act(() => {
      window.dispatchEvent(new Event(SESSION_EXPIRED_EVENT));
    });
    expect(result.current.isAuthenticated).toBe(false);
    expect(clearCache).toHaveBeenCalled();
    expect(assignSpy).toHaveBeenCalledWith('/signin');
  });

  it.each([
    [
      'a successful refresh updates the tokens',
      () => jsonResponse(200, { access: 'access-2' }),
      true,
    ],
    ['a failed refresh signs out', () => jsonResponse(401, { detail: 'Token is invalid' }), false],
  ])('%s', async (_case, refreshAnswer, stays) => {
    stubFetch(BASE, (r) =>
      r.path === 'token/refresh/'
        ? refreshAnswer()
        : r.path === 'auth/logout/'
          ? textResponse(204, null)
          : jsonResponse(200, { user: SAMPLE_USER }),
    );
    const { result } = await signedIn();
    await act(() => result.current.refreshToken());
    expect(result.current.isAuthenticated).toBe(stays);
    if (stays) expect(result.current.tokens).toEqual({ access: 'access-2', refresh: 'r' });
    else expect(localStorage.length).toBe(0);
  });

  it('updateUser stores the profile and shows it', async () => {
    stubFetch(BASE, () => jsonResponse(200, { user: SAMPLE_USER }));
    const { result } = await signedIn();
    act(() => result.current.updateUser(FRESH_USER));
    expect(result.current.user).toEqual(FRESH_USER);
    expect(TokenStore.getUser()).toEqual(FRESH_USER);
  });
});

it('useAuth outside the provider names the mistake', () => {
  expect(() => renderHook(() => useAuth())).toThrow('useAuth must be used within an AuthProvider');
});
