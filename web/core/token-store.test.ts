import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { makeToken, SAMPLE_USER } from './test-helpers';
import { STORAGE_KEYS, TokenStore } from './token-store';

const NOW = new Date('2025-03-10T12:00:00Z');
const NOW_SECONDS = NOW.getTime() / 1000;

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ now: NOW });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('storage', () => {
  it('keeps the session under its four keys and clears all of them', () => {
    TokenStore.setTokens('access', 'refresh');
    TokenStore.setUser(SAMPLE_USER);
    TokenStore.setSocialAccount({ provider: 'google', name: 'Ada' });
    localStorage.setItem('theme', 'dark');

    expect(Object.keys(localStorage).sort()).toEqual(
      ['access_token', 'refresh_token', 'social_account', 'theme', 'user_data'].sort(),
    );
    expect(TokenStore.getUser()).toEqual(SAMPLE_USER);
    expect(TokenStore.getSocialAccount()).toEqual({ provider: 'google', name: 'Ada' });

    TokenStore.clearTokens();
    expect(Object.keys(localStorage)).toEqual(['theme']);
    expect([TokenStore.getAccessToken(), TokenStore.getUser()]).toEqual([null, null]);
  });

  it.each([
    ['text that is not JSON', '{broken'],
    ['a JSON value that is not an object', '42'],
    ['a JSON list', '[1]'],
  ])('refuses %s under "user_data" and "social_account"', (_case, stored) => {
    localStorage.setItem(STORAGE_KEYS.user, stored);
    localStorage.setItem(STORAGE_KEYS.socialAccount, stored);
    expect(() => TokenStore.getUser()).toThrow();
    expect(() => TokenStore.getSocialAccount()).toThrow();
  });
});

describe('tokens', () => {
  it('decodes a Base64url payload as UTF-8 JSON', () => {
    // This payload encodes with "-", "_" and no padding, none of which plain Base64 accepts.
    const payload = { exp: NOW_SECONDS, name: 'Jürgen ?>?>?', sub: 'ü' };
    expect(TokenStore.decodeToken(makeToken(payload))).toEqual(payload);
  });

  it.each([
    ['one second left', makeToken({ exp: NOW_SECONDS + 1 }), false, true],
    ['six minutes left', makeToken({ exp: NOW_SECONDS + 360 }), false, false],
    ['exactly now', makeToken({ exp: NOW_SECONDS }), false, true],
    ['one second ago', makeToken({ exp: NOW_SECONDS - 1 }), true, true],
    ['no expiry', makeToken({ sub: 1 }), true, true],
    ['an expiry that is not a number', makeToken({ exp: 'soon' }), true, true],
    ['not a JSON Web Token', 'opaque-token', true, true],
    ['a payload that is not Base64', 'a.%%%.c', true, true],
    ['a payload that is not JSON', `a.${btoa('hello')}.c`, true, true],
    ['an empty text', '', true, true],
  ])('%s: expired %s, expiring within 5 minutes %s', (_case, token, expired, soon) => {
    expect(TokenStore.isTokenExpired(token)).toBe(expired);
    expect(TokenStore.isTokenExpiringSoon(token)).toBe(soon);
  });

  it('expires as the clock passes the expiry', () => {
    const token = makeToken({ exp: NOW_SECONDS + 60 });
    expect(TokenStore.isTokenExpiringSoon(token, 0.5)).toBe(false);
    vi.advanceTimersByTime(60_000);
    expect(TokenStore.isTokenExpired(token)).toBe(false);
    vi.advanceTimersByTime(1);
    expect(TokenStore.isTokenExpired(token)).toBe(true);
  });
});
