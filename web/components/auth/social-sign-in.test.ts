import { afterEach, describe, expect, it, vi } from 'vitest';

import { installBridge, removeBridge } from '@/components/host-bridge/test-bridge';
import { settings } from '@/core/settings';

import {
  appleCodeFrom,
  desktopAppleCode,
  desktopGoogleCode,
  failureMessage,
  SignInCancelledError,
} from './social-sign-in';

afterEach(() => removeBridge());

const STATE = /^[0-9a-f]{64}$/;

/** A host whose loopback receiver answers with the state `returned` makes of the one sent. */
function googleHost(returned: (sent: string) => string | null | undefined) {
  let sent = '';
  return installBridge((cmd, args) => {
    if (cmd === 'start_oauth_server') return Promise.resolve(21849);
    if (cmd === 'open_url') {
      sent = new URL(String(args?.url)).searchParams.get('state') ?? '';
      return Promise.resolve(null);
    }
    if (cmd === 'wait_for_oauth_callback') {
      return Promise.resolve({
        code: 'c/1',
        redirect_uri: 'http://localhost:21849',
        state: returned(sent),
      });
    }
    return Promise.reject(new Error(`unexpected ${cmd}`));
  });
}

const openedUrl = (bridge: ReturnType<typeof installBridge>, cmd: string) =>
  new URL(String(bridge.calls.find((c) => c.cmd === cmd)?.args?.url));

describe('desktop Google sign-in', () => {
  it('asks for the receiver, opens the address, then waits, and returns the code', async () => {
    const bridge = googleHost((sent) => sent);
    expect(await desktopGoogleCode()).toEqual({
      code: 'c/1',
      redirectUri: 'http://localhost:21849',
    });
    expect(bridge.calls.map((c) => c.cmd)).toEqual([
      'start_oauth_server',
      'open_url',
      'wait_for_oauth_callback',
    ]);
  });

  it.each([
    ['client_id', 'velmora-local-google'],
    ['redirect_uri', 'http://localhost:21849'],
    ['response_type', 'code'],
    ['scope', 'openid email profile'],
    ['prompt', 'select_account'],
    ['access_type', 'offline'],
    ['state', STATE],
  ])('the authorization address carries %s', async (name, expected) => {
    const bridge = googleHost((sent) => sent);
    await desktopGoogleCode();
    const url = openedUrl(bridge, 'open_url');
    expect(`${url.origin}${url.pathname}`).toBe(settings.googleAuthorizationUrl);
    expect(url.searchParams.get(name)).toMatch(expected);
  });

  it.each([
    ['a missing state', () => undefined],
    ['a null state', () => null],
    ['an empty state', () => ''],
    ['a wrong state', () => 'forged'],
    ['the state of an earlier attempt cut short', (sent: string) => sent.slice(0, 63)],
  ])('signs nobody in with %s', async (_name, returned) => {
    googleHost(returned);
    expect(await desktopGoogleCode()).toBeNull();
  });

  it('makes a fresh state for each attempt', async () => {
    const bridge = googleHost((sent) => sent);
    await desktopGoogleCode();
    await desktopGoogleCode();
    const states = bridge.calls
      .filter((c) => c.cmd === 'open_url')
      .map((c) => new URL(String(c.args?.url)).searchParams.get('state'));
    expect(states[0]).not.toBe(states[1]);
  });

  it('gives up at once when cancelled while the browser has the consent', async () => {
    let release: () => void = () => undefined;
    const bridge = installBridge((cmd) => {
      if (cmd === 'start_oauth_server') return Promise.resolve(21849);
      if (cmd === 'wait_for_oauth_callback') {
        return new Promise((_resolve, reject) => (release = () => reject('never read')));
      }
      return Promise.resolve(null);
    });
    const controller = new AbortController();
    const attempt = desktopGoogleCode(controller.signal);
    await vi.waitFor(() =>
      expect(bridge.calls.map((c) => c.cmd)).toContain('wait_for_oauth_callback'),
    );
    controller.abort();
    await expect(attempt).rejects.toBeInstanceOf(SignInCancelledError);
    release();
    expect(failureMessage('google', new SignInCancelledError('google'))).toBeNull();
  });

  it('passes a host failure on unchanged and opens nothing after a failed start', async () => {
    const bridge = installBridge((cmd) =>
      cmd === 'start_oauth_server'
        ? Promise.reject('Failed to bind OAuth server on port 21849: Address already in use')
        : Promise.resolve(null),
    );
    await expect(desktopGoogleCode()).rejects.toBe(
      'Failed to bind OAuth server on port 21849: Address already in use',
    );
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['start_oauth_server']);
  });
});

describe('failure messages', () => {
  it.each([
    ['google', 'OAuth error: access_denied', null],
    ['google', new Error('OAuth error: The user closed the consent'), null],
    [
      'google',
      'Failed to bind OAuth server on port 21849: Address in use',
      'Google sign-in failed',
    ],
    ['google', 'No authorization code in callback', 'Google sign-in failed'],
    ['google', 'Sign-in cancelled: a newer sign-in attempt took its place', null],
    [
      'google',
      'Sign-in timed out: the browser did not come back within 5 minutes',
      'Google sign-in timed out. Please try again.',
    ],
    ['google', new Error('Request timed out'), 'Request timed out'],
    ['google', new Error(''), 'Google sign-in failed'],
    ['google', undefined, 'Google sign-in failed'],
    ['apple', new Error('Apple sign-in error: user_cancelled_authorize'), null],
    ['apple', 'OAuth error: access_denied', null],
    [
      'apple',
      new Error('Apple sign-in error: invalid_client'),
      'Apple sign-in error: invalid_client',
    ],
    [
      'apple',
      new Error('Failed to open Apple auth window: label taken'),
      'Failed to open Apple auth window: label taken',
    ],
    ['apple', 'window gone', 'Apple sign-in failed'],
  ] as const)('%s, %j → %j', (provider, error, expected) => {
    expect(failureMessage(provider, error)).toBe(expected);
  });
});

describe('Apple callback address', () => {
  it.each([
    ['https://site.test/cb?code=k&state=S', 'k'],
    ['https://site.test/cb?code=k%2Fl&state=S&user=x', 'k/l'],
    ['https://site.test/cb?code=k&state=T', null],
    ['https://site.test/cb?code=k', null],
    ['https://site.test/cb?code=k&state=', null],
  ])('%s gives %s', (payload, expected) => {
    expect(appleCodeFrom(payload, 'S')).toBe(expected);
  });

  it.each([
    [
      'https://site.test/cb?error=user_cancelled_authorize&state=S',
      'Apple sign-in error: user_cancelled_authorize',
    ],
    ['https://site.test/cb?error=invalid_request', 'Apple sign-in error: invalid_request'],
    ['https://site.test/cb?state=S', 'No authorization code received from Apple'],
    ['https://site.test/cb?code=&state=S', 'No authorization code received from Apple'],
    ['not an address', 'Failed to parse Apple OAuth callback'],
    ['', 'Failed to parse Apple OAuth callback'],
    [42, 'Failed to parse Apple OAuth callback'],
    [null, 'Failed to parse Apple OAuth callback'],
    [{ url: 'https://site.test/cb?code=k&state=S' }, 'Failed to parse Apple OAuth callback'],
  ])('%j fails with %s', (payload, message) => {
    expect(() => appleCodeFrom(payload, 'S')).toThrow(message);
  });
});

describe('desktop Apple sign-in', () => {
  /** A host that takes the subscription as id 7 and opens the window as `open` says. */
  function appleHost(open: () => Promise<unknown> = () => Promise.resolve(null)) {
    let opened: () => void = () => undefined;
    const windowOpen = new Promise<void>((resolve) => (opened = resolve));
    const bridge = installBridge((cmd) => {
      if (cmd === 'plugin:event|listen') return Promise.resolve(7);
      if (cmd === 'open_oauth_webview') {
        opened();
        return open();
      }
      return Promise.resolve(null);
    });
    const sentState = () => openedUrl(bridge, 'open_oauth_webview').searchParams.get('state') ?? '';
    const deliver = (payload: unknown) => bridge.emit('oauth-webview-callback', payload);
    return { bridge, windowOpen, sentState, deliver };
  }

  it('subscribes before opening the window, with the window and address it asks for', async () => {
    const { bridge, windowOpen, sentState, deliver } = appleHost();
    const attempt = desktopAppleCode();
    await windowOpen;
    expect(bridge.calls.map((c) => c.cmd)).toEqual([
      'plugin:event|listen',
      'plugin:event|listen',
      'open_oauth_webview',
    ]);
    expect(bridge.calls[0]?.args).toMatchObject({ event: 'oauth-webview-callback' });
    expect(bridge.calls[1]?.args).toMatchObject({ event: 'oauth-webview-closed' });
    expect(bridge.calls[2]?.args).toMatchObject({
      redirectPrefix: settings.appleRedirectUri,
      label: 'apple-auth',
      title: 'Sign in with Apple',
    });
    const url = openedUrl(bridge, 'open_oauth_webview');
    expect(`${url.origin}${url.pathname}`).toBe(settings.appleAuthorizationUrl);
    expect(Object.fromEntries(url.searchParams)).toEqual({
      client_id: 'velmora-local-apple',
      redirect_uri: settings.appleRedirectUri,
      response_type: 'code',
      response_mode: 'query',
      state: expect.stringMatching(STATE) as string,
    });
    deliver(`${settings.appleRedirectUri}?code=apple-1&state=${sentState()}`);
    expect(await attempt).toEqual({ code: 'apple-1', redirectUri: settings.appleRedirectUri });
  });

  it('fails with the host text and drops the subscription when the window cannot open', async () => {
    const { bridge } = appleHost(() => Promise.reject('a window labelled apple-auth exists'));
    await expect(desktopAppleCode()).rejects.toThrow(
      'Failed to open Apple auth window: a window labelled apple-auth exists',
    );
    expect(bridge.calls.map((c) => c.cmd)).toEqual([
      'plugin:event|listen',
      'plugin:event|listen',
      'open_oauth_webview',
      'plugin:event|unlisten',
      'plugin:event|unlisten',
    ]);
    expect(bridge.callbacks.size).toBe(0);
  });

  it('reads only the first event and drops the subscription after it', async () => {
    const { bridge, windowOpen, sentState, deliver } = appleHost();
    const attempt = desktopAppleCode();
    await windowOpen;
    deliver(`https://site.test/cb?error=user_cancelled_authorize&state=${sentState()}`);
    deliver(`https://site.test/cb?code=late&state=${sentState()}`);
    await expect(attempt).rejects.toThrow('Apple sign-in error: user_cancelled_authorize');
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:event|unlisten')).toHaveLength(2);
    expect(bridge.callbacks.size).toBe(0);
  });

  it('ends quietly when the person closes the window, leaving no subscription', async () => {
    const { bridge, windowOpen, sentState, deliver } = appleHost();
    const attempt = desktopAppleCode();
    await windowOpen;
    bridge.emit('oauth-webview-closed', 'some-other-window');
    bridge.emit('oauth-webview-closed', 'apple-auth');
    deliver(`${settings.appleRedirectUri}?code=late&state=${sentState()}`);
    const error: unknown = await attempt.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(SignInCancelledError);
    expect(failureMessage('apple', error)).toBeNull();
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:event|unlisten')).toHaveLength(2);
    expect(bridge.callbacks.size).toBe(0);
  });

  it('signs nobody in for an answer with another state', async () => {
    const { windowOpen, deliver } = appleHost();
    const attempt = desktopAppleCode();
    await windowOpen;
    deliver('https://site.test/cb?code=k&state=someone-else');
    expect(await attempt).toBeNull();
  });
});
