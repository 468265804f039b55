import type { SocialAccount, User } from './records';

/** Local-storage keys of the session; the webview keeps them between runs. */
export const STORAGE_KEYS = {
  accessToken: 'access_token',
  refreshToken: 'refresh_token',
  user: 'user_data',
  socialAccount: 'social_account',
} as const;

const DEFAULT_EXPIRING_SOON_MINUTES = 5;

function readObject<T>(key: string): T | null {
  const text = localStorage.getItem(key);
  if (text === null) return null;
  // NOTE: a value that is not JSON throws here on purpose: the start-up restore reports it and
  // leaves storage as it is instead of guessing.
  const value: unknown = JSON.parse(text);
  if (value === null) return null;
  if (typeof value !== 'object' || Array.isArray(value)) {
    throw new Error(`The value stored under "${key}" is not a JSON object.`);
  }
  return value as T;
}

/** Decodes the Base64url segment of a JSON Web Token as UTF-8 text. */
function decodeSegment(segment: string): string {
  const binary = atob(segment.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0));
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}

/** Seconds since the epoch at which the token stops being valid, or null when unreadable. */
function expiryOf(token: string): number | null {
  const payload = TokenStore.decodeToken(token);
  if (payload === null || typeof payload !== 'object') return null;
  const exp = (payload as { exp?: unknown }).exp;
  // A token without a usable expiry cannot be shown to be valid, so it counts as expired.
  return typeof exp === 'number' && Number.isFinite(exp) ? exp : null;
}

/** The persisted session: tokens, cached profile and the social identity. */
export const TokenStore = {
  setTokens(access: string, refresh: string): void {
    localStorage.setItem(STORAGE_KEYS.accessToken, access);
    localStorage.setItem(STORAGE_KEYS.refreshToken, refresh);
  },

  getAccessToken(): string | null {
    return localStorage.getItem(STORAGE_KEYS.accessToken);
  },

  getRefreshToken(): string | null {
    return localStorage.getItem(STORAGE_KEYS.refreshToken);
  },

  clearTokens(): void {
    for (const key of Object.values(STORAGE_KEYS)) localStorage.removeItem(key);
  },

  setUser(user: User): void {
    localStorage.setItem(STORAGE_KEYS.user, JSON.stringify(user));
  },

  /** Throws when the stored value is not a JSON object. */
  getUser(): User | null {
    return readObject<User>(STORAGE_KEYS.user);
  },

  setSocialAccount(account: SocialAccount): void {
    localStorage.setItem(STORAGE_KEYS.socialAccount, JSON.stringify(account));
  },

  clearSocialAccount(): void {
    localStorage.removeItem(STORAGE_KEYS.socialAccount);
  },

  /** Throws when the stored value is not a JSON object. */
  getSocialAccount(): SocialAccount | null {
    return readObject<SocialAccount>(STORAGE_KEYS.socialAccount);
  },

  /** The JSON payload of a JSON Web Token, or null when the token cannot be read. */
  decodeToken(token: string): unknown {
    const segment = token.split('.')[1];
    if (segment === undefined || segment === '') return null;
    try {
      return JSON.parse(decodeSegment(segment)) as unknown;
    } catch {
      return null;
    }
  },

  isTokenExpired(token: string): boolean {
    const exp = expiryOf(token);
    return exp === null || exp * 1000 < Date.now();
  },

  isTokenExpiringSoon(token: string, minutes = DEFAULT_EXPIRING_SOON_MINUTES): boolean {
    const exp = expiryOf(token);
    return exp === null || exp - Date.now() / 1000 < 60 * minutes;
  },
};
