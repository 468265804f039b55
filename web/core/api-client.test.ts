import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import {
  ApiClient,
  ApiError,
  CLIENT_VERSION,
  getClientType,
  isSessionExpiredError,
  SESSION_EXPIRED_EVENT,
  SessionExpiredError,
} from './api-client';
import { pageLocation } from './page-location';
import {
  deferred,
  jsonResponse,
  stubFetch,
  textResponse,
  type RecordedRequest,
} from './test-helpers';
import { TokenStore } from './token-store';

const BASE = 'http://api.test/api/';

function bearer(request: RecordedRequest | undefined): string | undefined {
  return request?.headers.Authorization;
}

let replaceSpy: ReturnType<typeof vi.spyOn>;
let pathSpy: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  localStorage.clear();
  replaceSpy = vi.spyOn(pageLocation, 'replace').mockImplementation(() => undefined);
  pathSpy = vi.spyOn(pageLocation, 'path').mockReturnValue('/track');
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
  Reflect.deleteProperty(window, '__HOST_BRIDGE__');
});

describe('request headers and client type', () => {
  it('sends the client headers, and the bearer token only when one is stored', async () => {
    const requests = stubFetch(BASE, () => jsonResponse(200, []));
    const client = new ApiClient(BASE);

    await client.listAreas();
    TokenStore.setTokens('access-1', 'refresh-1');
    await client.listAreas();

    expect(requests[0]?.headers).toEqual({
      'Content-Type': 'application/json',
      'X-Client-Type': 'web',
      'X-Client-Version': CLIENT_VERSION,
    });
    expect(bearer(requests[1])).toBe('Bearer access-1');
  });

  it.each([
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows'],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'macos'],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', 'linux'],
    ['Mozilla/5.0 (X11; FreeBSD amd64)', 'desktop'],
  ])('inside the host, the user agent "%s" gives "%s"', (agent, expected) => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(agent);
    expect(getClientType()).toBe('web');
    Object.assign(window, { __HOST_BRIDGE__: { label: 'main' } });
    expect(getClientType()).toBe(expected);
  });

  it('inside the host, uses the built-in address even when another was given', () => {
    const client = new ApiClient('http://elsewhere.test/api/');
    expect(client.getBaseURL()).toBe('http://elsewhere.test/api/');
    Object.assign(window, { __HOST_BRIDGE__: { label: 'main' } });
    expect(client.getBaseURL()).toBe(new ApiClient().getBaseURL());
  });
});

describe('answers', () => {
  it.each([
    ['204 gives no value', () => textResponse(204, null), undefined],
    ['205 gives no value', () => textResponse(205, null), undefined],
    ['an empty 200 body gives null', () => textResponse(200, ''), null],
    ['a blank 200 body gives null', () => textResponse(200, ' \n '), null],
    ['JSON is parsed', () => jsonResponse(200, { id: 3, extra: 'kept' }), { id: 3, extra: 'kept' }],
  ])('%s', async (_case, answer, expected) => {
    stubFetch(BASE, answer);
    await expect(new ApiClient(BASE).request('areas/')).resolves.toEqual(expected);
  });

  it('refuses a success body that is not JSON and logs it', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    stubFetch(BASE, () => textResponse(200, '<html>oops</html>'));
    await expect(new ApiClient(BASE).request('areas/')).rejects.toThrow(
      'Invalid JSON response from server',
    );
    expect(log).toHaveBeenCalledWith('Failed to parse JSON response:', '<html>oops</html>');
  });

  it('passes a network failure through unchanged', async () => {
    const failure = new TypeError('Failed to fetch');
    vi.stubGlobal('fetch', vi.fn().mockRejectedValue(failure));
    await expect(new ApiClient(BASE).request('areas/')).rejects.toBe(failure);
  });

  it('aborts after ten seconds with the path in the message', async () => {
    vi.useFakeTimers();
    const requests = stubFetch(
      BASE,
      (request) =>
        new Promise<Response>((_resolve, reject) => {
          request.signal?.addEventListener('abort', () =>
            reject(new DOMException('aborted', 'AbortError')),
          );
        }),
    );
    const outcome = new ApiClient(BASE).request('activities/').catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(9_999);
    expect(requests[0]?.signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toEqual(new Error('Request timeout: activities/'));
  });

  it('refuses sign-in answers without tokens or user instead of storing a broken session', async () => {
    stubFetch(BASE, () => jsonResponse(200, { user: { email: 'a@b.test' } }));
    await expect(new ApiClient(BASE).login('a@b.test', 'pw')).rejects.toThrow(
      'The server sent an unexpected answer to auth/login/',
    );
  });

  it('refuses a list answer that is not a list', async () => {
    stubFetch(BASE, () => jsonResponse(200, { detail: 'not a list' }));
    await expect(new ApiClient(BASE).listActivities()).rejects.toThrow('unexpected answer');
  });
});

describe('error messages', () => {
  it.each<[string, () => Response, string, unknown]>([
    [
      'a single list member is the message and the whole body the field errors',
      () => jsonResponse(400, { email: ['Enter a valid email address.'] }, 'Bad Request'),
      'Enter a valid email address.',
      { email: ['Enter a valid email address.'] },
    ],
    [
      '"detail" comes before "message"',
      () => jsonResponse(400, { message: 'second', detail: 'first' }, 'Bad Request'),
      'first',
      { message: 'second', detail: 'first' },
    ],
    [
      'preferred keys skip empty values',
      () => jsonResponse(400, { detail: '', error: [], password: ['Too short.'] }),
      'Too short.',
      { detail: '', error: [], password: ['Too short.'] },
    ],
    [
      'without preferred keys, the first member in body order',
      () => jsonResponse(400, { name: 'Name taken', color: ['Bad colour'] }),
      'Name taken',
      { name: 'Name taken', color: ['Bad colour'] },
    ],
    [
      'a list found in body order gives its first element',
      () => jsonResponse(409, { time_entry_count: 4, parent_id: ['Not allowed'] }, 'Conflict'),
      'Not allowed',
      { time_entry_count: 4, parent_id: ['Not allowed'] },
    ],
    [
      'a body without any text falls back to the status text',
      () => jsonResponse(409, { time_entry_count: 4 }, 'Conflict'),
      'API Error: Conflict',
      { time_entry_count: 4 },
    ],
    [
      'a body that is not JSON',
      () => textResponse(502, '<h1>Bad gateway</h1>', 'Bad Gateway'),
      'API Error: Bad Gateway',
      undefined,
    ],
    [
      'an empty body',
      () => textResponse(500, '', 'Internal Server Error'),
      'API Error: Internal Server Error',
      undefined,
    ],
    [
      'an empty status text shows the status code',
      () => textResponse(500, ''),
      'API Error: 500',
      undefined,
    ],
  ])('%s', async (_case, answer, message, fieldErrors) => {
    stubFetch(BASE, answer);
    const error = await new ApiClient(BASE).request('areas/').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect((error as ApiError).message).toBe(message);
    expect((error as ApiError).fieldErrors).toEqual(fieldErrors);
  });

  it.each([
    ['the stored session is still open', false],
    ['the stored session was already declared expired', true],
  ])(
    'a wrong password with stale tokens stored is an ordinary failure when %s',
    async (_case, expiredBefore) => {
      TokenStore.setTokens('stale-access', 'stale-refresh');
      const expired = vi.fn();
      window.addEventListener(SESSION_EXPIRED_EVENT, expired);
      const client = new ApiClient(BASE);
      const requests = stubFetch(BASE, (request) =>
        request.path === 'auth/login/'
          ? jsonResponse(401, { detail: 'Invalid email or password.' }, 'Unauthorized')
          : jsonResponse(401, { detail: 'Token expired' }),
      );
      if (expiredBefore) await client.listAreas().catch(() => undefined);
      TokenStore.setTokens('stale-access', 'stale-refresh');
      expired.mockClear();
      const before = requests.length;
      const error = await client.login('a@b.test', 'nope').catch((e: unknown) => e);
      window.removeEventListener(SESSION_EXPIRED_EVENT, expired);
      expect((error as ApiError).message).toBe('Invalid email or password.');
      expect(expired).not.toHaveBeenCalled();
      // One request, without the stale token, and no refresh behind it.
      const sent = requests.slice(before);
      expect(sent.map((request) => request.path)).toEqual(['auth/login/']);
      expect(sent[0]?.headers.Authorization).toBeUndefined();
    },
  );

  it('a 401 without a token is an ordinary failure (wrong password)', async () => {
    const requests = stubFetch(BASE, () =>
      jsonResponse(401, { detail: 'Invalid email or password.' }, 'Unauthorized'),
    );
    const error = await new ApiClient(BASE).login('a@b.test', 'nope').catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect((error as ApiError).message).toBe('Invalid email or password.');
    expect(requests).toHaveLength(1);
  });
});

describe('recovery from an expired access token', () => {
  it('shares one refresh between concurrent 401s and repeats each request once', async () => {
    TokenStore.setTokens('old-access', 'refresh-1');
    const refreshAnswer = deferred<Response>();
    const requests = stubFetch(BASE, (request) => {
      if (request.path === 'token/refresh/') return refreshAnswer.promise;
      return bearer(request) === 'Bearer new-access'
        ? jsonResponse(200, [{ id: 1 }])
        : jsonResponse(401, { detail: 'Token expired' });
    });
    const client = new ApiClient(BASE);

    const both = Promise.all([client.listAreas(), client.listActivities()]);
    await vi.waitFor(() => expect(requests).toHaveLength(3));
    refreshAnswer.resolve(jsonResponse(200, { access: 'new-access' }));

    await expect(both).resolves.toEqual([[{ id: 1 }], [{ id: 1 }]]);
    const refreshes = requests.filter((r) => r.path === 'token/refresh/');
    expect(refreshes).toHaveLength(1);
    expect(refreshes[0]?.body).toEqual({ refresh: 'refresh-1' });
    expect(refreshes[0]?.headers).toEqual({ 'Content-Type': 'application/json' });
    // A refresh answer without a new refresh token keeps the old one.
    expect(TokenStore.getRefreshToken()).toBe('refresh-1');
    expect(TokenStore.getAccessToken()).toBe('new-access');
  });

  it('does not refresh again for a 401 that arrives after another request renewed the token', async () => {
    TokenStore.setTokens('old-access', 'refresh-1');
    const lateAnswer = deferred<Response>();
    const requests = stubFetch(BASE, (request) => {
      if (request.path === 'token/refresh/') {
        return jsonResponse(200, { access: 'new-access', refresh: 'refresh-2' });
      }
      if (bearer(request) === 'Bearer new-access') return jsonResponse(200, []);
      return request.path === 'areas/' ? jsonResponse(401, {}) : lateAnswer.promise;
    });
    const client = new ApiClient(BASE);

    const slow = client.listActivities();
    await client.listAreas();
    lateAnswer.resolve(jsonResponse(401, {}));

    await expect(slow).resolves.toEqual([]);
    expect(requests.filter((r) => r.path === 'token/refresh/')).toHaveLength(1);
    expect(TokenStore.getRefreshToken()).toBe('refresh-2');
  });

  it('declares the session expired once when the repeated request meets 401 again', async () => {
    vi.useFakeTimers();
    TokenStore.setTokens('old-access', 'refresh-1');
    localStorage.setItem('user_data', '{}');
    const requests = stubFetch(BASE, (request) =>
      request.path === 'token/refresh/'
        ? jsonResponse(200, { access: 'new-access', refresh: 'refresh-2' })
        : jsonResponse(401, { detail: 'Token revoked' }),
    );
    const events = vi.fn();
    window.addEventListener(SESSION_EXPIRED_EVENT, events);
    const client = new ApiClient(BASE);

    const first = await client.listAreas().catch((e: unknown) => e);
    expect(first).toBeInstanceOf(SessionExpiredError);
    expect(requests.map((r) => r.path)).toEqual(['areas/', 'token/refresh/', 'areas/']);
    expect(localStorage.length).toBe(0);

    // With the tokens gone, later requests go out unauthenticated and fail as usual.
    const second = await client.listAreas().catch((e: unknown) => e);
    expect(second).toBeInstanceOf(ApiError);
    expect(events).toHaveBeenCalledTimes(1);

    expect(replaceSpy).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(100);
    expect(replaceSpy).toHaveBeenCalledOnce();
    expect(replaceSpy).toHaveBeenCalledWith('/signin');
    window.removeEventListener(SESSION_EXPIRED_EVENT, events);
  });

  it('fails at once without traffic while expired and tokens remain, until a sign-in', async () => {
    TokenStore.setTokens('access', 'refresh');
    const requests = stubFetch(BASE, (request) =>
      request.path === 'token/refresh/'
        ? jsonResponse(401, { detail: 'Token is invalid' })
        : jsonResponse(401, { detail: 'expired' }),
    );
    const client = new ApiClient(BASE);
    await expect(client.listAreas()).rejects.toBeInstanceOf(SessionExpiredError);
    expect(requests).toHaveLength(2);

    TokenStore.setTokens('stale-access', 'stale-refresh');
    await expect(client.listAreas()).rejects.toBeInstanceOf(SessionExpiredError);
    expect(requests).toHaveLength(2);

    // The sign-in page starts from cleared storage; a successful sign-in lifts the mark.
    TokenStore.clearTokens();
    stubFetch(BASE, (request) =>
      request.path === 'auth/login/'
        ? jsonResponse(200, { tokens: { access: 'a', refresh: 'r' }, user: { email: 'x' } })
        : jsonResponse(200, []),
    );
    const result = await client.login('x', 'y');
    TokenStore.setTokens(result.tokens.access, result.tokens.refresh);
    await expect(client.listAreas()).resolves.toEqual([]);
  });

  it('skips its own redirect when already on the sign-in page', async () => {
    vi.useFakeTimers();
    pathSpy.mockReturnValue('/signin');
    TokenStore.setTokens('access', 'refresh');
    stubFetch(BASE, () => jsonResponse(401, {}));
    await expect(new ApiClient(BASE).listAreas()).rejects.toBeInstanceOf(SessionExpiredError);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(replaceSpy).not.toHaveBeenCalled();
  });

  it.each<[string, () => void, ((r: RecordedRequest) => Response) | null, boolean]>([
    ['no refresh token: nothing is sent', () => TokenStore.setTokens('a', ''), null, false],
    [
      'a refused refresh',
      () => TokenStore.setTokens('a', 'r'),
      () => jsonResponse(401, { detail: 'Token is invalid' }),
      false,
    ],
    [
      'an answer without an access token',
      () => TokenStore.setTokens('a', 'r'),
      () => jsonResponse(200, { refresh: 'r2' }),
      false,
    ],
    [
      'an answer that is not JSON',
      () => TokenStore.setTokens('a', 'r'),
      () => textResponse(200, 'nope'),
      false,
    ],
    [
      'a new pair is stored',
      () => TokenStore.setTokens('a', 'r'),
      () => jsonResponse(200, { access: 'a2', refresh: 'r2' }),
      true,
    ],
  ])('refresh: %s', async (_case, arrange, answer, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    arrange();
    const requests = stubFetch(BASE, answer ?? (() => jsonResponse(500, {})));
    await expect(new ApiClient(BASE).refreshToken()).resolves.toBe(expected);
    expect(requests).toHaveLength(answer ? 1 : 0);
    if (expected)
      expect([TokenStore.getAccessToken(), TokenStore.getRefreshToken()]).toEqual(['a2', 'r2']);
    else expect(TokenStore.getAccessToken()).toBe('a');
  });

  it('logs a refresh that fails on the network', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    TokenStore.setTokens('a', 'r');
    vi.stubGlobal('fetch', vi.fn().mockRejectedValue(new TypeError('Failed to fetch')));
    await expect(new ApiClient(BASE).refreshToken()).resolves.toBe(false);
    expect(log).toHaveBeenCalledWith('Token refresh error:', 'Failed to fetch');
  });
});

describe('isSessionExpiredError', () => {
  it.each([
    [new SessionExpiredError(), true],
    [Object.assign(new Error('Session expired'), { name: 'SessionExpiredError' }), true],
    [new ApiError('Session expired', 401), false],
    ['SessionExpiredError', false],
    [null, false],
  ])('%o gives %s', (error, expected) => {
    expect(isSessionExpiredError(error)).toBe(expected);
  });
});

describe('getWebSocketURL', () => {
  it.each([
    ['https://api.velmora.test/api/', 'wss://api.velmora.test/ws/time-tracking/'],
    ['http://127.0.0.1:8787/api/', 'ws://127.0.0.1:8787/ws/time-tracking/'],
    ['http://127.0.0.1:8787/api', 'ws://127.0.0.1:8787/ws/time-tracking/'],
    ['https://example.test/v2/api/', 'wss://example.test/v2/ws/time-tracking/'],
  ])('%s gives %s', (base, expected) => {
    expect(new ApiClient(base).getWebSocketURL()).toBe(expected);
  });
});

describe('operations', () => {
  type Call = (client: ApiClient) => Promise<unknown>;
  // Paths whose answer is a list; every other operation gets an object with all it may read.
  const LIST_PATHS =
    /^(areas\/$|activities\/($|by-)|time-tracking\/(entries\/($|\?|by-)|recent)|tile-positions\/)/;
  const OBJECT_ANSWER = {
    id: 9,
    tokens: { access: 'a', refresh: 'r' },
    user: { email: 'a@b.test' },
    activities: [],
    areas: [],
    message: 'ok',
  };

  // Method, path with query, and body of every named operation.
  it.each<[string, Call, string, string, unknown]>([
    [
      'login',
      (c) => c.login('a@b.test', 'pw'),
      'POST',
      'auth/login/',
      { email: 'a@b.test', password: 'pw' },
    ],
    [
      'signup',
      (c) =>
        c.signup({
          email: 'a@b.test',
          password: 'pw',
          password_confirm: 'pw',
          turnstile_token: 'cap',
          timezone: 'Europe/Berlin',
        }),
      'POST',
      'auth/signup/',
      {
        email: 'a@b.test',
        password: 'pw',
        password_confirm: 'pw',
        turnstile_token: 'cap',
        timezone: 'Europe/Berlin',
        registration_source: 'web',
      },
    ],
    [
      'googleLogin',
      (c) => c.googleLogin('idt', 'UTC'),
      'POST',
      'auth/google/',
      { id_token: 'idt', timezone: 'UTC', registration_source: 'web' },
    ],
    [
      'googleLoginWithCode',
      (c) => c.googleLoginWithCode('code', 'http://127.0.0.1:21849/', 'UTC'),
      'POST',
      'auth/google/',
      {
        authorization_code: 'code',
        redirect_uri: 'http://127.0.0.1:21849/',
        timezone: 'UTC',
        registration_source: 'web',
      },
    ],
    [
      'appleLogin',
      (c) => c.appleLogin('idt', 'Ada', 'L', 'UTC'),
      'POST',
      'auth/apple/',
      {
        identity_token: 'idt',
        first_name: 'Ada',
        last_name: 'L',
        timezone: 'UTC',
        registration_source: 'web',
      },
    ],
    [
      'appleLoginWithCode',
      (c) => c.appleLoginWithCode('code', 'https://r.test/cb', 'svc', 'UTC'),
      'POST',
      'auth/apple/',
      {
        authorization_code: 'code',
        redirect_uri: 'https://r.test/cb',
        client_id: 'svc',
        timezone: 'UTC',
        registration_source: 'web',
      },
    ],
    ['getProfile', (c) => c.getProfile(), 'GET', 'auth/profile/', undefined],
    [
      'updateProfile',
      (c) => c.updateProfile({ use_areas: false }),
      'PATCH',
      'auth/profile/',
      { use_areas: false },
    ],
    ['logout', (c) => c.logout(), 'POST', 'auth/logout/', undefined],
    ['verifyEmail', (c) => c.verifyEmail('tok'), 'POST', 'auth/verify-email/', { token: 'tok' }],
    [
      'resendVerificationEmail',
      (c) => c.resendVerificationEmail('a@b.test'),
      'POST',
      'auth/resend-verification/',
      { email: 'a@b.test' },
    ],
    [
      'forgotPassword',
      (c) => c.forgotPassword('a@b.test'),
      'POST',
      'auth/forgot-password/',
      { email: 'a@b.test' },
    ],
    [
      'resetPassword',
      (c) => c.resetPassword('tok', 'n1', 'n2'),
      'POST',
      'auth/reset-password/',
      { token: 'tok', new_password: 'n1', new_password_confirm: 'n2' },
    ],
    [
      'changePassword',
      (c) => c.changePassword('old', 'n1', 'n2'),
      'POST',
      'auth/change-password/',
      { current_password: 'old', new_password: 'n1', new_password_confirm: 'n2' },
    ],
    [
      'setPassword',
      (c) => c.setPassword('n1', 'n2'),
      'POST',
      'auth/change-password/',
      { new_password: 'n1', new_password_confirm: 'n2' },
    ],
    [
      'completeOnboarding',
      (c) => c.completeOnboarding(true),
      'POST',
      'auth/complete-onboarding/',
      { use_areas: true },
    ],
    [
      'clearAllData',
      (c) => c.clearAllData(),
      'POST',
      'auth/clear-all-data/',
      { confirmation: 'delete' },
    ],
    [
      'deleteAccount',
      (c) => c.deleteAccount(),
      'POST',
      'auth/delete-account/',
      { confirmation: 'delete' },
    ],
    ['listAreas', (c) => c.listAreas(), 'GET', 'areas/', undefined],
    [
      'createArea',
      (c) => c.createArea({ name: 'Work', color: null }),
      'POST',
      'areas/',
      { name: 'Work', color: null },
    ],
    ['getArea', (c) => c.getArea(4), 'GET', 'areas/4/', undefined],
    [
      'updateArea',
      (c) => c.updateArea(4, { name: 'Job', color: '#112233' }),
      'PATCH',
      'areas/4/',
      { name: 'Job', color: '#112233' },
    ],
    ['deleteArea', (c) => c.deleteArea(4), 'DELETE', 'areas/4/', undefined],
    ['deleteArea forced', (c) => c.deleteArea(4, true), 'DELETE', 'areas/4/?force=true', undefined],
    [
      'reorderArea',
      (c) => c.reorderArea(4, 0),
      'POST',
      'areas/reorder/',
      { area_id: 4, new_order: 0 },
    ],
    ['listActivities', (c) => c.listActivities(), 'GET', 'activities/', undefined],
    ['getActivity', (c) => c.getActivity(7), 'GET', 'activities/7/', undefined],
    [
      'updateActivity',
      (c) => c.updateActivity(7, { name: 'Run' }),
      'PATCH',
      'activities/7/',
      { name: 'Run' },
    ],
    ['deleteActivity', (c) => c.deleteActivity(7), 'DELETE', 'activities/7/', undefined],
    [
      'deleteActivity forced',
      (c) => c.deleteActivity(7, true),
      'DELETE',
      'activities/7/?force=true',
      undefined,
    ],
    [
      'checkActivityDeletable',
      (c) => c.checkActivityDeletable(7),
      'DELETE',
      'activities/7/',
      undefined,
    ],
    [
      'reorderActivity to the top level',
      (c) => c.reorderActivity(7, null, 2),
      'POST',
      'activities/reorder/',
      { activity_id: 7, new_parent_id: null, new_order: 2 },
    ],
    [
      'getActivitiesByDate',
      (c) => c.getActivitiesByDate('2025-03-10'),
      'GET',
      'activities/by-date/?date=2025-03-10',
      undefined,
    ],
    [
      'getActivitiesByWeek',
      (c) => c.getActivitiesByWeek('2025-03-10', 0),
      'GET',
      'activities/by-week/?date=2025-03-10&week_start_day=0',
      undefined,
    ],
    [
      'getActivitiesByWeek without a week start',
      (c) => c.getActivitiesByWeek('2025-03-10'),
      'GET',
      'activities/by-week/?date=2025-03-10',
      undefined,
    ],
    [
      'getActivitiesByMonth',
      (c) => c.getActivitiesByMonth('2025-03-10'),
      'GET',
      'activities/by-month/?date=2025-03-10',
      undefined,
    ],
    [
      'startTracking',
      (c) => c.startTracking(7),
      'POST',
      'time-tracking/start/',
      { activity_id: 7 },
    ],
    ['stopTracking', (c) => c.stopTracking(), 'POST', 'time-tracking/stop/', undefined],
    [
      'switchTracking',
      (c) => c.switchTracking(8),
      'POST',
      'time-tracking/switch/',
      { activity_id: 8 },
    ],
    [
      'getCurrentTracking',
      (c) => c.getCurrentTracking(),
      'GET',
      'time-tracking/current/',
      undefined,
    ],
    [
      'getTimeEntries without a filter',
      (c) => c.getTimeEntries(),
      'GET',
      'time-tracking/entries/',
      undefined,
    ],
    [
      'getTimeEntries with a filter',
      (c) => c.getTimeEntries({ startDate: '2025-03-01', endDate: '', activityId: 7 }),
      'GET',
      'time-tracking/entries/?start_date=2025-03-01&activity_id=7',
      undefined,
    ],
    [
      'getTimeEntriesByDate',
      (c) => c.getTimeEntriesByDate('2025-03-10'),
      'GET',
      'time-tracking/entries/by-date/?date=2025-03-10',
      undefined,
    ],
    [
      'getRecentActivityIds',
      (c) => c.getRecentActivityIds(),
      'GET',
      'time-tracking/recent-activities/',
      undefined,
    ],
    [
      'deleteTimeEntry',
      (c) => c.deleteTimeEntry(9),
      'DELETE',
      'time-tracking/entries/9/',
      undefined,
    ],
    [
      'updateTimeEntry',
      (c) => c.updateTimeEntry(9, { activity_id: 2 }),
      'PATCH',
      'time-tracking/entries/9/',
      { activity_id: 2 },
    ],
    [
      'adjustBoundary',
      (c) => c.adjustBoundary(9, 'end', '2025-03-10T08:00:00.000Z', '2025-03-10'),
      'POST',
      'time-tracking/adjust-boundary/',
      {
        entry_id: 9,
        boundary: 'end',
        new_time: '2025-03-10T08:00:00.000Z',
        selected_date: '2025-03-10',
      },
    ],
    [
      'replaceActivity',
      (c) => c.replaceActivity(9, 3, '2025-03-10'),
      'POST',
      'time-tracking/replace-activity/',
      { entry_id: 9, new_activity_id: 3, selected_date: '2025-03-10' },
    ],
    [
      'splitEntry',
      (c) => c.splitEntry(9, '2025-03-10T08:00:00.000Z', 3, '2025-03-10'),
      'POST',
      'time-tracking/split-entry/',
      {
        entry_id: 9,
        split_time: '2025-03-10T08:00:00.000Z',
        new_activity_id: 3,
        selected_date: '2025-03-10',
      },
    ],
    [
      'createManualEntry',
      (c) => c.createManualEntry(3, '2025-03-10T07:00:00.000Z', '2025-03-10T08:00:00.000Z'),
      'POST',
      'time-tracking/create-entry/',
      {
        activity_id: 3,
        start_time: '2025-03-10T07:00:00.000Z',
        end_time: '2025-03-10T08:00:00.000Z',
      },
    ],
    [
      'getStatistics for a week',
      (c) =>
        c.getStatistics({
          groupBy: 'activity',
          periodType: 'week',
          date: '2025-03-10',
          weekStartDay: 1,
        }),
      'GET',
      'statistics/?group_by=activity&period_type=week&date=2025-03-10&week_start_day=1',
      undefined,
    ],
    [
      'getStatistics for a custom range without an end date',
      (c) =>
        c.getStatistics({
          groupBy: 'area',
          periodType: 'custom',
          date: '2025-03-10',
          startDate: '2025-03-01',
        }),
      'GET',
      'statistics/?group_by=area&period_type=custom&start_date=2025-03-01',
      undefined,
    ],
    [
      'getStatisticsHistory with offset 0',
      (c) =>
        c.getStatisticsHistory({
          itemType: 'area',
          itemId: 2,
          periodType: 'week',
          count: 8,
          offset: 0,
          weekStartDay: 0,
        }),
      'GET',
      'statistics/history/?item_type=area&item_id=2&period_type=week&count=8&week_start_day=0',
      undefined,
    ],
    [
      'getStatisticsHistory with count 0 and an offset',
      (c) =>
        c.getStatisticsHistory({
          itemType: 'activity',
          itemId: 2,
          periodType: 'day',
          count: 0,
          offset: 3,
        }),
      'GET',
      'statistics/history/?item_type=activity&item_id=2&period_type=day&offset=3',
      undefined,
    ],
    ['getTilePositions', (c) => c.getTilePositions(), 'GET', 'tile-positions/', undefined],
    [
      'saveTilePositions',
      (c) => c.saveTilePositions([{ activityId: 1, col: 0, row: 0 }]),
      'POST',
      'tile-positions/save/',
      { positions: [{ activityId: 1, col: 0, row: 0 }] },
    ],
  ])('%s', async (_case, call, method, path, body) => {
    const requests = stubFetch(BASE, (request) =>
      jsonResponse(200, LIST_PATHS.test(request.path) ? [] : OBJECT_ANSWER),
    );
    await call(new ApiClient(BASE));
    expect(requests.map((r) => [r.method, r.path, r.body])).toEqual([[method, path, body]]);
  });

  it('normalises "nothing runs" to null for the current tracking', async () => {
    stubFetch(BASE, () => textResponse(204, null));
    await expect(new ApiClient(BASE).getCurrentTracking()).resolves.toBeNull();
  });

  it('builds the deletable check from the refusal of a plain deletion', async () => {
    stubFetch(BASE, () =>
      jsonResponse(400, { detail: 'Activity has time entries', time_entry_count: 12 }),
    );
    await expect(new ApiClient(BASE).checkActivityDeletable(7)).resolves.toEqual({
      canDelete: false,
      timeEntryCount: 12,
    });
    stubFetch(BASE, () => jsonResponse(404, { detail: 'Not found.' }));
    await expect(new ApiClient(BASE).checkActivityDeletable(7)).rejects.toThrow('Not found.');
  });

  it('clears the stored tokens even when logout fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    TokenStore.setTokens('a', 'r');
    vi.stubGlobal('fetch', vi.fn().mockRejectedValue(new TypeError('Failed to fetch')));
    await expect(new ApiClient(BASE).logout()).resolves.toBeUndefined();
    expect(TokenStore.getAccessToken()).toBeNull();
  });
});
