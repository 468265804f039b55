import { describe, expect, it } from 'vitest';

import { DEFAULT_API_BASE_URL, readSettings } from './settings';

describe('readSettings', () => {
  it('falls back to the local service and leaves optional services off', () => {
    expect(readSettings({})).toEqual({
      apiBaseUrl: DEFAULT_API_BASE_URL,
      googleClientId: 'velmora-local-google',
      googleAuthorizationUrl: 'http://127.0.0.1:8787/dev-identity/google/authorize',
      appleServiceId: 'velmora-local-apple',
      appleAuthorizationUrl: 'http://127.0.0.1:8787/dev-identity/apple/authorize',
      appleRedirectUri: 'http://127.0.0.1:8787/dev-identity/apple/callback',
      captchaSiteKey: '',
      sessionAnalyticsProjectId: '',
      pageAnalyticsMeasurementId: '',
      flagImageBaseUrl: '',
      appMode: true,
    });
  });

  it.each([
    ['a configured base is kept', 'https://api.example.test/api/', 'https://api.example.test/api/'],
    [
      'a missing trailing slash is added',
      'https://api.example.test/api',
      'https://api.example.test/api/',
    ],
    ['surrounding blanks are ignored', '  http://10.0.0.2:8787/api/ ', 'http://10.0.0.2:8787/api/'],
    ['a blank value means unset', '   ', DEFAULT_API_BASE_URL],
  ])('API base address: %s', (_case, configured, expected) => {
    expect(readSettings({ VITE_API_BASE_URL: configured }).apiBaseUrl).toBe(expected);
  });

  describe('sign-in providers', () => {
    const providers = (env: Record<string, string>) => {
      const s = readSettings(env);
      return [s.googleAuthorizationUrl, s.appleAuthorizationUrl, s.appleRedirectUri];
    };

    it.each([
      [
        'the stand-ins follow the API origin, not its path',
        { VITE_API_BASE_URL: 'https://api.example.test:9000/v2/api/' },
        [
          'https://api.example.test:9000/dev-identity/google/authorize',
          'https://api.example.test:9000/dev-identity/apple/authorize',
          'https://api.example.test:9000/dev-identity/apple/callback',
        ],
      ],
      [
        'a relative API base leaves them on the page origin',
        { VITE_API_BASE_URL: '/api/' },
        [
          '/dev-identity/google/authorize',
          '/dev-identity/apple/authorize',
          '/dev-identity/apple/callback',
        ],
      ],
      [
        'configured providers win over the stand-ins',
        {
          VITE_GOOGLE_AUTHORIZATION_URL: 'https://accounts.example.test/o/oauth2/v2/auth',
          VITE_APPLE_AUTHORIZATION_URL: 'https://id.example.test/auth/authorize',
          VITE_APPLE_REDIRECT_URI: ' https://www.example.test ',
        },
        [
          'https://accounts.example.test/o/oauth2/v2/auth',
          'https://id.example.test/auth/authorize',
          'https://www.example.test',
        ],
      ],
    ])('%s', (_case, env, expected) => {
      expect(providers(env)).toEqual(expected);
    });

    it('keeps configured client identifiers', () => {
      const s = readSettings({ VITE_GOOGLE_CLIENT_ID: 'g-1', VITE_APPLE_SERVICE_ID: 'a-1' });
      expect([s.googleClientId, s.appleServiceId]).toEqual(['g-1', 'a-1']);
    });
  });

  it.each([
    ['false', false],
    ['0', false],
    ['OFF', false],
    ['true', true],
    ['1', true],
    ['', true],
  ])('app mode "%s" gives %s', (configured, expected) => {
    expect(readSettings({ VITE_APP_MODE: configured }).appMode).toBe(expected);
  });
});
