/**
 * Google and Apple sign-in outside the desktop host: the page itself goes to the provider and
 * comes back with the answer in its query. The attempt is remembered in session storage, which
 * belongs to this tab alone, so an answer only counts in the tab that asked for it.
 */
import { pageLocation } from '@/core/page-location';

import { authorizationUrl, newState, type SocialCode, type SocialProvider } from './social-sign-in';

export const PENDING_SIGN_IN_KEY = 'velmora.social-sign-in';

/** The attempt this tab started before it left for the provider. */
export interface PendingSignIn {
  provider: SocialProvider;
  state: string;
  redirectUri: string;
}

/** What an address that came back from a provider means for this tab. */
export type BrowserReturn =
  | { kind: 'code'; provider: SocialProvider; answer: SocialCode }
  | { kind: 'failed'; provider: SocialProvider; error: Error }
  /** Not an answer to an attempt of this tab (no attempt, another page, a foreign state). */
  | { kind: 'ignored' };

const ANSWER_MEMBERS = ['code', 'state', 'error'] as const;

/** True when the query carries a provider's answer that the page must consume. */
export function hasProviderAnswer(search: string): boolean {
  const query = new URLSearchParams(search);
  return ANSWER_MEMBERS.some((name) => query.has(name));
}

/** The address of the page at `pathname`, without query or fragment: where the answer goes. */
export function pageRedirectUri(pathname: string): string {
  return `${window.location.origin}${pathname}`;
}

/** Remembers a fresh attempt and leaves for the provider's authorization page. */
export function startBrowserSignIn(provider: SocialProvider, redirectUri: string) {
  const pending: PendingSignIn = { provider, state: newState(), redirectUri };
  window.sessionStorage.setItem(PENDING_SIGN_IN_KEY, JSON.stringify(pending));
  pageLocation.assign(authorizationUrl(provider, redirectUri, pending.state));
}

function isPending(value: unknown): value is PendingSignIn {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return (
    (record.provider === 'google' || record.provider === 'apple') &&
    typeof record.state === 'string' &&
    record.state !== '' &&
    typeof record.redirectUri === 'string'
  );
}

/** Reads and forgets the remembered attempt; one answer uses it up. */
export function takePendingSignIn(): PendingSignIn | null {
  const stored = window.sessionStorage.getItem(PENDING_SIGN_IN_KEY);
  window.sessionStorage.removeItem(PENDING_SIGN_IN_KEY);
  if (stored === null) return null;
  try {
    const value: unknown = JSON.parse(stored);
    return isPending(value) ? value : null;
  } catch {
    return null;
  }
}

/**
 * Judges the answer in `search` against the remembered attempt. The state is checked before
 * anything else, so an address made up by someone else can neither sign in nor show a message.
 */
export function readBrowserReturn(
  search: string,
  pending: PendingSignIn | null,
  redirectUri: string,
): BrowserReturn {
  const query = new URLSearchParams(search);
  const state = query.get('state');
  if (!pending || pending.redirectUri !== redirectUri || !state || state !== pending.state) {
    return { kind: 'ignored' };
  }
  const { provider } = pending;
  const error = query.get('error');
  if (error !== null) {
    // The same texts as the desktop flows, so one rule decides what is silent.
    const text = provider === 'google' ? `OAuth error: ${error}` : `Apple sign-in error: ${error}`;
    return { kind: 'failed', provider, error: new Error(text) };
  }
  const code = query.get('code');
  if (!code) {
    const text =
      provider === 'google'
        ? 'No authorization code in callback'
        : 'No authorization code received from Apple';
    return { kind: 'failed', provider, error: new Error(text) };
  }
  return { kind: 'code', provider, answer: { code, redirectUri: pending.redirectUri } };
}
