import { invoke, listen, type UnlistenFn } from '@/components/host-bridge';
import { settings } from '@/core/settings';

export type SocialProvider = 'google' | 'apple';

/** What a provider handed back, ready for the service's code exchange. */
export interface SocialCode {
  code: string;
  /** The redirect address the code was issued for; the exchange must name it again. */
  redirectUri: string;
}

/** A fresh, unguessable value tying an answer to the attempt that asked for it. */
export function newState(): string {
  const bytes = new Uint8Array(32);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

// The endpoint may be configured with a query of its own; those members are kept.
function withQuery(endpoint: string, members: Record<string, string>): string {
  const url = new URL(endpoint, window.location.href);
  for (const [name, value] of Object.entries(members)) url.searchParams.set(name, value);
  return url.toString();
}

export function googleAuthorizationUrl(redirectUri: string, state: string): string {
  return withQuery(settings.googleAuthorizationUrl, {
    client_id: settings.googleClientId,
    redirect_uri: redirectUri,
    response_type: 'code',
    scope: 'openid email profile',
    prompt: 'select_account',
    access_type: 'offline',
    state,
  });
}

export function appleAuthorizationUrl(redirectUri: string, state: string): string {
  return withQuery(settings.appleAuthorizationUrl, {
    client_id: settings.appleServiceId,
    redirect_uri: redirectUri,
    response_type: 'code',
    response_mode: 'query',
    state,
  });
}

export function authorizationUrl(
  provider: SocialProvider,
  redirectUri: string,
  state: string,
): string {
  return provider === 'google'
    ? googleAuthorizationUrl(redirectUri, state)
    : appleAuthorizationUrl(redirectUri, state);
}

const FALLBACK_MESSAGE: Record<SocialProvider, string> = {
  google: 'Google sign-in failed',
  apple: 'Apple sign-in failed',
};

// A refused or closed consent, or an attempt the person gave up on (a newer attempt took the
// host's receiver, the sign-in window was closed), is their own choice, not a failure to report.
const SILENT_MARKS: Record<SocialProvider, readonly string[]> = {
  google: ['cancelled', 'OAuth error'],
  apple: ['cancelled', 'OAuth error'],
};

// The host's receiver gives up on a browser that never came back.
const TIMED_OUT_MARK = 'timed out';
const TIMED_OUT_MESSAGE: Record<SocialProvider, string> = {
  google: 'Google sign-in timed out. Please try again.',
  apple: 'Apple sign-in timed out. Please try again.',
};

/** The error an attempt that the person called off ends with; it is never shown. */
export class SignInCancelledError extends Error {
  constructor(provider: SocialProvider) {
    super(`${provider === 'google' ? 'Google' : 'Apple'} sign-in cancelled`);
    this.name = 'SignInCancelledError';
  }
}

/**
 * The text a failed social sign-in shows, or null when it ends silently. Host commands fail
 * with bare strings, which carry no message of their own and get the provider's generic text.
 */
export function failureMessage(provider: SocialProvider, error: unknown): string | null {
  const text = error instanceof Error ? error.message : String(error);
  if (SILENT_MARKS[provider].some((mark) => text.includes(mark))) return null;
  if (typeof error === 'string' && error.includes(TIMED_OUT_MARK)) {
    return TIMED_OUT_MESSAGE[provider];
  }
  return error instanceof Error && error.message !== ''
    ? error.message
    : FALLBACK_MESSAGE[provider];
}

interface OAuthCallback {
  code: string;
  redirect_uri: string;
  state?: string | null;
}

/** The address of the host's loopback receiver on `port`: no path, no trailing slash. */
export function loopbackRedirectUri(port: number): string {
  return `http://localhost:${port}`;
}

/** Settles like `work`, or rejects as cancelled as soon as `signal` aborts. */
function unlessCancelled<T>(
  work: Promise<T>,
  signal: AbortSignal | undefined,
  provider: SocialProvider,
): Promise<T> {
  if (!signal) return work;
  if (signal.aborted) return Promise.reject(new SignInCancelledError(provider));
  return new Promise<T>((resolve, reject) => {
    const cancel = () => reject(new SignInCancelledError(provider));
    signal.addEventListener('abort', cancel, { once: true });
    work.then(resolve, reject).finally(() => signal.removeEventListener('abort', cancel));
  });
}

/**
 * Runs Google's consent in the default browser, answered through the host's loopback receiver.
 * Resolves null when the answer's state is not the one sent: that answer was not asked for by
 * this attempt. Aborting `signal` gives up on the attempt at once; the host's receiver is
 * replaced by the next attempt's, or gives up on its own.
 */
export async function desktopGoogleCode(signal?: AbortSignal): Promise<SocialCode | null> {
  const port = await unlessCancelled(invoke<number>('start_oauth_server'), signal, 'google');
  const state = newState();
  await unlessCancelled(
    invoke('open_url', { url: googleAuthorizationUrl(loopbackRedirectUri(port), state) }),
    signal,
    'google',
  );
  const result = await unlessCancelled(
    invoke<OAuthCallback>('wait_for_oauth_callback'),
    signal,
    'google',
  );
  if (!result.state || result.state !== state) return null;
  return { code: result.code, redirectUri: result.redirect_uri };
}

/** Reads the address the sign-in window stopped at; null for a foreign or missing state. */
export function appleCodeFrom(payload: unknown, state: string): string | null {
  let address: URL;
  try {
    if (typeof payload !== 'string') throw new TypeError('not text');
    address = new URL(payload);
  } catch {
    throw new Error('Failed to parse Apple OAuth callback');
  }
  const error = address.searchParams.get('error');
  if (error !== null) throw new Error(`Apple sign-in error: ${error}`);
  const returned = address.searchParams.get('state');
  if (!returned || returned !== state) return null;
  const code = address.searchParams.get('code');
  if (!code) throw new Error('No authorization code received from Apple');
  return code;
}

const APPLE_WINDOW_LABEL = 'apple-auth';

type WindowOutcome = { kind: 'redirect'; payload: unknown } | { kind: 'closed' };

/**
 * Runs Apple's consent in the host's sign-in window; null when the answer is not ours. Closing
 * the window before the sign-in ends rejects with `SignInCancelledError`.
 */
export async function desktopAppleCode(): Promise<SocialCode | null> {
  const state = newState();
  const redirectUri = settings.appleRedirectUri;
  let settle: (outcome: WindowOutcome) => void = () => undefined;
  const arrived = new Promise<WindowOutcome>((resolve) => (settle = resolve));
  let first = true;
  const subscriptions: UnlistenFn[] = [];
  const dropAll = () => subscriptions.splice(0).forEach((unlisten) => unlisten());
  // Only the first answer counts; a late duplicate, or the close that follows a redirect, must
  // not be read as a second one.
  const take = (outcome: WindowOutcome) => {
    if (!first) return;
    first = false;
    dropAll();
    settle(outcome);
  };
  try {
    subscriptions.push(
      await listen<unknown>('oauth-webview-callback', (event) =>
        take({ kind: 'redirect', payload: event.payload }),
      ),
    );
    subscriptions.push(
      await listen<unknown>('oauth-webview-closed', (event) => {
        if (event.payload === APPLE_WINDOW_LABEL) take({ kind: 'closed' });
      }),
    );
  } catch (error) {
    dropAll();
    throw error;
  }
  // An answer delivered before the subscriptions were confirmed could not drop them yet.
  if (!first) dropAll();
  try {
    await invoke('open_oauth_webview', {
      url: appleAuthorizationUrl(redirectUri, state),
      redirectPrefix: redirectUri,
      label: APPLE_WINDOW_LABEL,
      title: 'Sign in with Apple',
    });
  } catch (error) {
    dropAll();
    const reason = error instanceof Error ? error.message : String(error);
    throw new Error(`Failed to open Apple auth window: ${reason}`);
  }
  const outcome = await arrived;
  if (outcome.kind === 'closed') throw new SignInCancelledError('apple');
  const code = appleCodeFrom(outcome.payload, state);
  return code === null ? null : { code, redirectUri };
}
