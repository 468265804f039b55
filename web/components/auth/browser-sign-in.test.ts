import { beforeEach, describe, expect, it, vi } from 'vitest';

import { pageLocation } from '@/core/page-location';
import { settings } from '@/core/settings';

import {
  hasProviderAnswer,
  PENDING_SIGN_IN_KEY,
  readBrowserReturn,
  startBrowserSignIn,
  takePendingSignIn,
  type PendingSignIn,
} from './browser-sign-in';

const PAGE = 'http://127.0.0.1:8787/signin';
const google: PendingSignIn = { provider: 'google', state: 'S', redirectUri: PAGE };
const apple: PendingSignIn = { provider: 'apple', state: 'S', redirectUri: PAGE };

beforeEach(() => {
  sessionStorage.clear();
  vi.restoreAllMocks();
});

describe('leaving for the provider', () => {
  it.each([
    ['google', settings.googleAuthorizationUrl, 'velmora-local-google'],
    ['apple', settings.appleAuthorizationUrl, 'velmora-local-apple'],
  ] as const)('%s: remembers the attempt and goes to its page', (provider, endpoint, client) => {
    const assign = vi.spyOn(pageLocation, 'assign').mockImplementation(() => undefined);
    startBrowserSignIn(provider, PAGE);
    const url = new URL(String(assign.mock.calls[0]?.[0]));
    expect(`${url.origin}${url.pathname}`).toBe(endpoint);
    expect(url.searchParams.get('client_id')).toBe(client);
    expect(url.searchParams.get('redirect_uri')).toBe(PAGE);
    const pending = takePendingSignIn();
    expect(pending).toEqual({ provider, state: url.searchParams.get('state'), redirectUri: PAGE });
    expect(pending?.state).toMatch(/^[0-9a-f]{64}$/);
  });

  it('an attempt is used up by reading it', () => {
    vi.spyOn(pageLocation, 'assign').mockImplementation(() => undefined);
    startBrowserSignIn('google', PAGE);
    expect(takePendingSignIn()).not.toBeNull();
    expect(takePendingSignIn()).toBeNull();
  });

  it.each([
    ['not JSON', '{'],
    ['an unknown provider', JSON.stringify({ ...google, provider: 'other' })],
    ['an empty state', JSON.stringify({ ...google, state: '' })],
    ['no redirect address', JSON.stringify({ provider: 'google', state: 'S' })],
  ])('a stored attempt with %s counts as none', (_case, stored) => {
    sessionStorage.setItem(PENDING_SIGN_IN_KEY, stored);
    expect(takePendingSignIn()).toBeNull();
    expect(sessionStorage.getItem(PENDING_SIGN_IN_KEY)).toBeNull();
  });
});

describe('coming back', () => {
  it.each([
    ['?code=c&state=S', true],
    ['?error=access_denied', true],
    ['?state=S', true],
    ['', false],
    ['?next=%2Ftrack', false],
  ])('%j is an answer: %s', (search, expected) => {
    expect(hasProviderAnswer(search)).toBe(expected);
  });

  it.each([
    ['google', google, '?code=c%2F1&state=S', { kind: 'code', code: 'c/1' }],
    ['apple', apple, '?code=a1&state=S', { kind: 'code', code: 'a1' }],
    ['no attempt', null, '?code=c&state=S', { kind: 'ignored' }],
    ['a missing state', google, '?code=c', { kind: 'ignored' }],
    ['a wrong state', google, '?code=c&state=T', { kind: 'ignored' }],
    ['a foreign error', google, '?error=access_denied&state=T', { kind: 'ignored' }],
    [
      'another page',
      { ...google, redirectUri: 'http://127.0.0.1:8787/signup' },
      '?code=c&state=S',
      { kind: 'ignored' },
    ],
    [
      'google refused',
      google,
      '?error=access_denied&state=S',
      { error: 'OAuth error: access_denied' },
    ],
    [
      'apple cancelled',
      apple,
      '?error=user_cancelled_authorize&state=S',
      { error: 'Apple sign-in error: user_cancelled_authorize' },
    ],
    ['google without code', google, '?state=S', { error: 'No authorization code in callback' }],
    [
      'apple without code',
      apple,
      '?state=S&code=',
      { error: 'No authorization code received from Apple' },
    ],
  ] as const)('%s', (_case, pending, search, expected) => {
    const outcome = readBrowserReturn(search, pending, PAGE);
    if ('error' in expected) {
      expect(outcome.kind).toBe('failed');
      if (outcome.kind === 'failed') expect(outcome.error.message).toBe(expected.error);
    } else if (expected.kind === 'code') {
      expect(outcome).toEqual({
        kind: 'code',
        provider: pending?.provider,
        answer: { code: expected.code, redirectUri: PAGE },
      });
    } else {
      expect(outcome).toEqual({ kind: 'ignored' });
    }
  });
});
