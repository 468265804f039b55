import { describe, expect, it } from 'vitest';

import { DEFAULT_API_BASE_URL, readSettings } from './settings';

describe('readSettings', () => {
  it('falls back to the local service and leaves optional services off', () => {
    expect(readSettings({})).toEqual({
      apiBaseUrl: DEFAULT_API_BASE_URL,
      googleClientId: '',
      appleServiceId: '',
      appleRedirectUri: '',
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
