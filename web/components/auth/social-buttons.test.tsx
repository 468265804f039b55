import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installBridge, removeBridge } from '@/components/host-bridge/test-bridge';
import { renderApp, resetFrame } from '@/components/test-support/render-app';
import { pageLocation } from '@/core/page-location';
import { settings } from '@/core/settings';
import {
  deferred,
  jsonResponse,
  SAMPLE_USER,
  tokenExpiringIn,
  type Handler,
} from '@/core/test-helpers';

import { PENDING_SIGN_IN_KEY } from './browser-sign-in';

beforeEach(() => {
  resetFrame();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => removeBridge());

const signedIn = (onboarded: boolean) =>
  jsonResponse(200, {
    user: { ...SAMPLE_USER, onboarding_completed: onboarded },
    tokens: { access: tokenExpiringIn(600), refresh: 'r' },
    social_account: { provider: 'google', name: 'Ada' },
  });

/** A service that answers the social sign-ins with `answer` and everything else plainly. */
function service(answer: () => Response | Promise<Response> = () => signedIn(true)): Handler {
  return (request) => {
    if (request.path === 'auth/google/' || request.path === 'auth/apple/') return answer();
    if (request.path === 'auth/profile/') return jsonResponse(200, { user: SAMPLE_USER });
    return jsonResponse(200, []);
  };
}

/** A host whose loopback receiver hands back the state sent, once `callback` settles. */
function googleHost(callback: Promise<unknown> = Promise.resolve()) {
  let state = '';
  return installBridge(async (cmd, args) => {
    if (cmd === 'start_oauth_server') return 21849;
    if (cmd === 'open_url') {
      state = new URL(String(args?.url)).searchParams.get('state') ?? '';
      return null;
    }
    if (cmd === 'wait_for_oauth_callback') {
      await callback;
      return { code: 'g-code', redirect_uri: 'http://localhost:21849', state };
    }
    throw new Error(`unexpected ${cmd}`);
  });
}

// The first render waits for the page's chunk, which can take a while on a busy machine.
const button = (name: string) => screen.findByRole('button', { name }, { timeout: 5000 });
const googleButton = (verb = 'Sign in') => button(`${verb} with Google`);

describe('in the desktop host', () => {
  it.each([
    ['an onboarded account', '/track', true],
    ['a new account', '/onboarding', false],
  ])('Google sign-in of %s lands on %s', async (_case, target, onboarded) => {
    const consent = deferred<null>();
    const bridge = googleHost(consent.promise);
    const { router, requests } = renderApp('/signin', {
      service: service(() => signedIn(onboarded)),
    });
    const user = userEvent.setup();
    await user.dblClick(await googleButton());
    // While the browser has the consent, the button offers to give up on it.
    expect(await button('Cancel')).toBeEnabled();
    consent.resolve(null);
    await waitFor(() => expect(router.state.location.pathname).toBe(target), { timeout: 5000 });
    expect(bridge.calls.filter((c) => c.cmd === 'start_oauth_server')).toHaveLength(1);
    expect(requests.find((r) => r.path === 'auth/google/')?.body).toMatchObject({
      authorization_code: 'g-code',
      redirect_uri: 'http://localhost:21849',
    });
  });

  it.each([
    ['a refused consent', null, 'OAuth error: access_denied'],
    ['a broken receiver', 'Google sign-in failed', 'No authorization code in callback'],
  ])('Google: %s shows %s and frees the button', async (_case, shown, hostError) => {
    installBridge((cmd) =>
      cmd === 'wait_for_oauth_callback' ? Promise.reject(hostError) : Promise.resolve(21849),
    );
    const { requests } = renderApp('/signin', { service: service() });
    const user = userEvent.setup();
    const google = await googleButton();
    await user.click(google);
    await waitFor(() => expect(google).toBeEnabled());
    if (shown === null) expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    else expect(screen.getByRole('alert')).toHaveTextContent(shown);
    expect(requests.some((r) => r.path === 'auth/google/')).toBe(false);
  });

  it('Google: Cancel frees the button at once, and the abandoned answer signs nobody in', async () => {
    const answers = [deferred<null>(), deferred<null>()];
    let waits = 0;
    const states: string[] = [];
    installBridge(async (cmd, args) => {
      if (cmd === 'start_oauth_server') return 21849;
      if (cmd === 'open_url') {
        states.push(new URL(String(args?.url)).searchParams.get('state') ?? '');
        return null;
      }
      if (cmd === 'wait_for_oauth_callback') {
        const attempt = waits++;
        await answers[attempt]?.promise;
        return {
          code: `code-${attempt}`,
          redirect_uri: 'http://localhost:21849',
          state: states[attempt],
        };
      }
      throw new Error(`unexpected ${cmd}`);
    });
    const { router, requests } = renderApp('/signin', { service: service(() => signedIn(true)) });
    const user = userEvent.setup();
    await user.click(await googleButton());
    await user.click(await button('Cancel'));
    expect(await googleButton()).toBeEnabled();
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();

    await user.click(await googleButton());
    expect(await button('Cancel')).toBeEnabled();
    // The first attempt's browser comes back late: ignored, and the new attempt still waits.
    answers[0]?.resolve(null);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(requests.some((r) => r.path === 'auth/google/')).toBe(false);
    expect(await button('Cancel')).toBeEnabled();

    answers[1]?.resolve(null);
    await waitFor(() => expect(router.state.location.pathname).toBe('/track'), { timeout: 5000 });
    expect(requests.filter((r) => r.path === 'auth/google/').map((r) => r.body)).toEqual([
      expect.objectContaining({ authorization_code: 'code-1' }),
    ]);
  });

  it('Apple: closing the sign-in window frees the button without a message', async () => {
    const bridge = installBridge((cmd) =>
      Promise.resolve(cmd === 'plugin:event|listen' ? 4 : null),
    );
    const { requests } = renderApp('/signin', { service: service() });
    const user = userEvent.setup();
    const apple = await button('Sign in with Apple');
    await user.click(apple);
    await waitFor(() => expect(apple).toBeDisabled());
    await waitFor(() => expect(bridge.calls.map((c) => c.cmd)).toContain('open_oauth_webview'));
    bridge.emit('oauth-webview-closed', 'apple-auth');
    await waitFor(() => expect(apple).toBeEnabled());
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(requests.some((r) => r.path === 'auth/apple/')).toBe(false);
    // Both sign-in listeners are dropped (other parts of the app may listen to their own events).
    const signInHandles = bridge.calls
      .filter((c) => c.cmd === 'plugin:event|listen' && String(c.args?.event).startsWith('oauth-'))
      .map((c) => c.args?.handler as number);
    expect(signInHandles).toHaveLength(2);
    await waitFor(() =>
      expect(signInHandles.filter((handle) => bridge.callbacks.has(handle))).toEqual([]),
    );
  });

  it("shows the service's refusal in the error box", async () => {
    googleHost();
    renderApp('/signin', {
      service: service(() => jsonResponse(400, { detail: 'This Google account is disabled.' })),
    });
    await userEvent.setup().click(await googleButton());
    expect(await screen.findByRole('alert')).toHaveTextContent('This Google account is disabled.');
    expect(await googleButton()).toBeEnabled();
  });

  it('Apple: a window that cannot open shows the host text', async () => {
    installBridge((cmd) =>
      cmd === 'open_oauth_webview'
        ? Promise.reject('a window labelled apple-auth exists')
        : Promise.resolve(3),
    );
    renderApp('/signin', { service: service() });
    await userEvent.setup().click(await button('Sign in with Apple'));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Failed to open Apple auth window: a window labelled apple-auth exists',
    );
  });
});

describe('in a plain browser', () => {
  it.each([
    ['Google', 'google', settings.googleAuthorizationUrl],
    ['Apple', 'apple', settings.appleAuthorizationUrl],
  ])(
    '%s leaves for the provider with this page as the way back',
    async (name, provider, endpoint) => {
      renderApp('/signup', { service: service() });
      const signUp = await button(`Sign up with ${name}`);
      await userEvent.setup().click(signUp);
      const url = new URL(String(vi.mocked(pageLocation.assign).mock.calls[0]?.[0]));
      expect(`${url.origin}${url.pathname}`).toBe(endpoint);
      const back = `${window.location.origin}/signup`;
      expect(url.searchParams.get('redirect_uri')).toBe(back);
      expect(JSON.parse(sessionStorage.getItem(PENDING_SIGN_IN_KEY) ?? '')).toEqual({
        provider,
        state: url.searchParams.get('state'),
        redirectUri: back,
      });
      expect(signUp).toBeDisabled();
    },
  );

  /** Opens `path?search` as the provider's redirect would, after an attempt with state S. */
  function comeBack(provider: string, search: string, answer?: () => Response) {
    const redirectUri = `${window.location.origin}/signin`;
    sessionStorage.setItem(
      PENDING_SIGN_IN_KEY,
      JSON.stringify({ provider, state: 'S', redirectUri }),
    );
    return renderApp(`/signin${search}`, { service: service(answer) });
  }

  it.each([
    ['google', 'auth/google/', { authorization_code: 'c1' }],
    ['apple', 'auth/apple/', { authorization_code: 'c1', client_id: 'velmora-local-apple' }],
  ])('%s: the answer signs in once and leaves the address clean', async (provider, path, body) => {
    const { router, requests } = comeBack(provider, '?code=c1&state=S', () => signedIn(false));
    await waitFor(() => expect(router.state.location.pathname).toBe('/onboarding'));
    expect(requests.filter((r) => r.path === path)).toHaveLength(1);
    expect(requests.find((r) => r.path === path)?.body).toMatchObject({
      ...body,
      redirect_uri: `${window.location.origin}/signin`,
    });
    expect(sessionStorage.getItem(PENDING_SIGN_IN_KEY)).toBeNull();
  });

  it.each([
    ['a wrong state', 'google', '?code=c1&state=T', null],
    ['a missing state', 'google', '?code=c1', null],
    ['a refused consent', 'google', '?error=access_denied&state=S', null],
    ['a cancelled Apple consent', 'apple', '?error=user_cancelled_authorize&state=S', null],
    [
      'an Apple error',
      'apple',
      '?error=invalid_client&state=S',
      'Apple sign-in error: invalid_client',
    ],
  ])('%s signs nobody in and shows %s', async (_case, provider, search, shown) => {
    const { router, requests } = comeBack(provider, search);
    await waitFor(() => expect(router.state.location.search).toBe(''));
    await googleButton();
    if (shown === null) expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    else expect(await screen.findByRole('alert')).toHaveTextContent(shown);
    expect(router.state.location.pathname).toBe('/signin');
    expect(
      requests.some((r) => r.path.startsWith('auth/google') || r.path.startsWith('auth/apple')),
    ).toBe(false);
    expect(screen.getByRole('button', { name: 'Sign in with Google' })).toBeEnabled();
  });
});
