/**
 * Build settings. Vite bakes the `VITE_*` variables into the bundle at build time; this is the
 * only module that reads them, so every other module asks `settings` instead.
 */

export interface Settings {
  /** REST base address of the Velmora service; always ends in "/". */
  readonly apiBaseUrl: string;
  readonly googleClientId: string;
  /** Google's OAuth 2.0 authorization endpoint; by default the local service's stand-in. */
  readonly googleAuthorizationUrl: string;
  readonly appleServiceId: string;
  /** Apple's authorization endpoint; by default the local service's stand-in. */
  readonly appleAuthorizationUrl: string;
  /** Where Apple returns the user; the sign-in window stops at any address starting with it. */
  readonly appleRedirectUri: string;
  readonly captchaSiteKey: string;
  /** Session-analytics project; empty switches that service off. */
  readonly sessionAnalyticsProjectId: string;
  /** Page-analytics measurement id; empty switches that script off. */
  readonly pageAnalyticsMeasurementId: string;
  /** Flag-image service addressed by two-letter code; empty draws flags from the bundled set. */
  readonly flagImageBaseUrl: string;
  /** Desktop layout from the first render; the desktop bundle is always built with it on. */
  readonly appMode: boolean;
}

export const DEFAULT_API_BASE_URL = 'http://127.0.0.1:8787/api/';
/** The identifiers the local service's stand-in providers expect. */
export const DEFAULT_GOOGLE_CLIENT_ID = 'velmora-local-google';
export const DEFAULT_APPLE_SERVICE_ID = 'velmora-local-apple';

type BuildEnv = Readonly<Record<string, string | boolean | undefined>>;

function text(env: BuildEnv, name: string, fallback = ''): string {
  const value = env[name];
  if (typeof value !== 'string') return fallback;
  const trimmed = value.trim();
  return trimmed === '' ? fallback : trimmed;
}

function flag(env: BuildEnv, name: string, fallback: boolean): boolean {
  const value = text(env, name).toLowerCase();
  if (value === '') return fallback;
  return !['0', 'false', 'off', 'no'].includes(value);
}

// Request paths are appended without a leading slash, so a base without its trailing slash
// would glue the path onto the last segment ("…/apitoken/refresh/").
function withTrailingSlash(url: string): string {
  return url.endsWith('/') ? url : `${url}/`;
}

// The stand-in providers live beside the API, so their addresses follow the configured base.
// A base that is not an absolute address leaves them relative to the page's own origin.
function originOf(url: string): string {
  try {
    return new URL(url).origin;
  } catch {
    return '';
  }
}

export function readSettings(env: BuildEnv): Settings {
  const apiBaseUrl = withTrailingSlash(text(env, 'VITE_API_BASE_URL', DEFAULT_API_BASE_URL));
  const standIn = `${originOf(apiBaseUrl)}/dev-identity`;
  return Object.freeze({
    apiBaseUrl,
    googleClientId: text(env, 'VITE_GOOGLE_CLIENT_ID', DEFAULT_GOOGLE_CLIENT_ID),
    googleAuthorizationUrl: text(
      env,
      'VITE_GOOGLE_AUTHORIZATION_URL',
      `${standIn}/google/authorize`,
    ),
    appleServiceId: text(env, 'VITE_APPLE_SERVICE_ID', DEFAULT_APPLE_SERVICE_ID),
    appleAuthorizationUrl: text(env, 'VITE_APPLE_AUTHORIZATION_URL', `${standIn}/apple/authorize`),
    appleRedirectUri: text(env, 'VITE_APPLE_REDIRECT_URI', `${standIn}/apple/callback`),
    captchaSiteKey: text(env, 'VITE_CAPTCHA_SITE_KEY'),
    sessionAnalyticsProjectId: text(env, 'VITE_SESSION_ANALYTICS_PROJECT_ID'),
    pageAnalyticsMeasurementId: text(env, 'VITE_PAGE_ANALYTICS_MEASUREMENT_ID'),
    flagImageBaseUrl: text(env, 'VITE_FLAG_IMAGE_BASE_URL'),
    appMode: flag(env, 'VITE_APP_MODE', true),
  });
}

export const settings: Settings = readSettings(import.meta.env);
