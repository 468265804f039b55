/**
 * The client core against the real local service: a fresh `velmora-server` on a free port with
 * a throw-away data folder and two-second access tokens.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import { apiClient, SESSION_EXPIRED_EVENT } from './api-client';
import { AuthProvider, useAuth } from './auth-provider';
import { dataStore } from './data-store';
import { pageLocation } from './page-location';
import type { Activity, ActivityFields } from './records';
import type * as SettingsModule from './settings';
import { TokenStore } from './token-store';

const server = vi.hoisted(() => ({ base: '' }));

// The client reads its address from the build settings; point them at the server started below.
vi.mock('./settings', async (importOriginal) => {
  const original = await importOriginal<typeof SettingsModule>();
  return {
    ...original,
    settings: {
      ...original.settings,
      get apiBaseUrl() {
        return server.base;
      },
    },
  };
});

const REPO_ROOT = join(dirname(fileURLToPath(import.meta.url)), '../..');
// The same build folder as the repository's test runner: BUILD_DIR, else build/.
const SERVER_BINARY =
  process.env.VELMORA_SERVER_BINARY ??
  join(resolve(REPO_ROOT, process.env.BUILD_DIR ?? 'build'), 'server/velmora-server');
const ACCESS_TOKEN_SECONDS = 2;
const EMAIL = 'integration@example.test';
const PASSWORD = 'correct horse battery staple';

const serverBuilt = existsSync(SERVER_BINARY);
if (!serverBuilt) {
  console.warn(
    `Skipping the service integration test: ${SERVER_BINARY} does not exist. ` +
      'Build it with "make build" (or cmake --build build --target velmora-server).',
  );
}

function startServer(dataDir: string): Promise<{ process: ChildProcess; base: string }> {
  return new Promise((resolve, reject) => {
    const child = spawn(
      SERVER_BINARY,
      [
        '--port',
        '0',
        '--data-dir',
        dataDir,
        '--access-token-ttl',
        String(ACCESS_TOKEN_SECONDS),
        '--password-cost',
        'minimum',
      ],
      { stdio: ['ignore', 'pipe', 'pipe'] },
    );
    let output = '';
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const match = /listening on (http:\/\/\S+)/.exec(output);
      if (match?.[1]) resolve({ process: child, base: `${match[1].replace(/\/$/, '')}/api/` });
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', (chunk: Buffer) => (output += chunk.toString()));
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`velmora-server exited (${code}): ${output}`)));
  });
}

/** Counts the requests that reach the service, by path. */
function countRequests(): { paths: string[] } {
  const seen = { paths: [] as string[] };
  const realFetch = globalThis.fetch;
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init?: RequestInit) => {
    seen.paths.push(String(input).slice(server.base.length));
    return realFetch(input, init);
  });
  return seen;
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

describe.skipIf(!serverBuilt)('client core against velmora-server', () => {
  let child: ChildProcess | undefined;
  let dataDir = '';

  beforeAll(async () => {
    dataDir = mkdtempSync(join(tmpdir(), 'velmora-web-core-'));
    const started = await startServer(dataDir);
    child = started.process;
    server.base = started.base;
    localStorage.clear();
    vi.spyOn(pageLocation, 'assign').mockImplementation(() => undefined);
    vi.spyOn(pageLocation, 'replace').mockImplementation(() => undefined);
  }, 30_000);

  afterAll(() => {
    child?.kill('SIGTERM');
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  });

  function wrapper({ children }: { children: ReactNode }) {
    return <AuthProvider>{children}</AuthProvider>;
  }

  it('signs up, signs out and signs in again', async () => {
    const { result } = renderHook(() => useAuth(), { wrapper });
    await waitFor(() => expect(result.current.isInitializing).toBe(false));
    expect(result.current.isAuthenticated).toBe(false);

    const captcha = (await (await fetch(`${server.base}captcha/token/`)).json()) as {
      token: string;
    };
    await act(() =>
      result.current.signup(EMAIL, PASSWORD, PASSWORD, captcha.token, 'Europe/Berlin'),
    );
    expect(result.current).toMatchObject({
      isAuthenticated: true,
      user: { email: EMAIL, timezone: 'Europe/Berlin', is_email_verified: false },
      socialAccount: null,
    });
    expect(TokenStore.getAccessToken()).toBe(result.current.tokens?.access);

    // The captcha token is spent, so a second sign-up is refused with a field error.
    await act(() =>
      expect(
        result.current.signup('other@example.test', PASSWORD, PASSWORD, captcha.token, 'UTC'),
      ).rejects.toMatchObject({ fieldErrors: { turnstile_token: expect.any(Array) } }),
    );

    await act(() => result.current.logout());
    expect(result.current.isAuthenticated).toBe(false);
    expect(localStorage.length).toBe(0);

    await act(() =>
      expect(result.current.login(EMAIL, 'wrong password')).rejects.toThrow(
        'Invalid email or password.',
      ),
    );
    expect(result.current.error).toBe('Invalid email or password.');

    await act(() => result.current.login(EMAIL, PASSWORD));
    expect(result.current).toMatchObject({ isAuthenticated: true, error: null });
  });

  it('lists and changes activities through the cache', async () => {
    const listed = await dataStore.fetchActivities();
    expect(listed).toEqual(dataStore.getState().activities);

    const fields: ActivityFields = {
      name: 'Integration run',
      icon: 'icon:run',
      icon_color: '#22c55e',
      parent_id: null,
      trackable: true,
      assignments: [],
      goal: { goalType: 'minimum', targetMinutes: 30, periodType: 'daily' },
    };
    const created = await dataStore.addActivity(fields);
    expect(created).toMatchObject({ name: 'Integration run', goal: { targetMinutes: 30 } });
    expect(dataStore.getState().activities.at(-1)).toEqual(created);

    const renamed = await dataStore.updateActivity(created.id, { name: 'Integration walk' });
    expect(dataStore.getState().activities.find((a) => a.id === created.id)?.name).toBe(
      'Integration walk',
    );
    expect(renamed.id).toBe(created.id);

    const reordered = await dataStore.reorderActivity(created.id, null, 0);
    expect(reordered.activities.some((a: Activity) => a.id === created.id)).toBe(true);
    expect(dataStore.getState().activities).toEqual(reordered.activities);

    await dataStore.deleteActivity(created.id);
    expect(dataStore.getState().activities.some((a) => a.id === created.id)).toBe(false);
    expect((await dataStore.fetchActivities(true)).some((a) => a.id === created.id)).toBe(false);
  });

  it('refreshes an expired access token once and repeats the request', async () => {
    const before = TokenStore.getAccessToken();
    await sleep(ACCESS_TOKEN_SECONDS * 1000 + 1100);
    expect(TokenStore.isTokenExpired(before ?? '')).toBe(true);

    const seen = countRequests();
    const [areas, activities] = await Promise.all([
      dataStore.fetchAreas(true),
      dataStore.fetchActivities(true),
    ]);
    vi.unstubAllGlobals();

    expect(Array.isArray(areas) && Array.isArray(activities)).toBe(true);
    expect(seen.paths.sort()).toEqual([
      'activities/',
      'activities/',
      'areas/',
      'areas/',
      'token/refresh/',
    ]);
    expect(TokenStore.getAccessToken()).not.toBe(before);
    expect(TokenStore.isTokenExpired(TokenStore.getAccessToken() ?? '')).toBe(false);
  }, 15_000);

  it('restores the session at start-up by refreshing an expired token', async () => {
    await sleep(ACCESS_TOKEN_SECONDS * 1000 + 1100);
    const seen = countRequests();
    const { result } = renderHook(() => useAuth(), { wrapper });
    await waitFor(() => expect(result.current.isInitializing).toBe(false));
    vi.unstubAllGlobals();
    expect(result.current).toMatchObject({ isAuthenticated: true, user: { email: EMAIL } });
    expect(seen.paths).toEqual(['token/refresh/', 'auth/profile/']);
  }, 15_000);

  it('ends the session when the refresh token is no longer accepted', async () => {
    const { result } = renderHook(() => useAuth(), { wrapper });
    await waitFor(() => expect(result.current.isAuthenticated).toBe(true));
    const expired = vi.fn();
    window.addEventListener(SESSION_EXPIRED_EVENT, expired);

    await sleep(ACCESS_TOKEN_SECONDS * 1000 + 1100);
    TokenStore.setTokens(TokenStore.getAccessToken() ?? '', 'not-a-refresh-token');
    await expect(dataStore.fetchActivities(true)).resolves.toEqual([]);

    await waitFor(() => expect(result.current.isAuthenticated).toBe(false));
    expect(expired).toHaveBeenCalledTimes(1);
    expect(localStorage.length).toBe(0);
    expect(pageLocation.assign).toHaveBeenCalledWith('/signin');
    // The client's own delayed move to the sign-in page follows.
    await waitFor(() => expect(pageLocation.replace).toHaveBeenCalledWith('/signin'));
    window.removeEventListener(SESSION_EXPIRED_EVENT, expired);
    apiClient.resetSessionState();
  }, 15_000);
});
