/**
 * Build settings. Vite bakes the `VITE_*` variables into the bundle at build time; this is the
 * only module that reads them, so every other module asks `settings` instead.
 */

export interface Settings {
  /** REST base address of the Velmora service; always ends in "/". */
  readonly apiBaseUrl: string;
  readonly googleClientId: string;
  readonly appleServiceId: string;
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

export function readSettings(env: BuildEnv): Settings {
  return Object.freeze({
    apiBaseUrl: withTrailingSlash(text(env, 'VITE_API_BASE_URL', DEFAULT_API_BASE_URL)),
    googleClientId: text(env, 'VITE_GOOGLE_CLIENT_ID'),
    appleServiceId: text(env, 'VITE_APPLE_SERVICE_ID'),
    appleRedirectUri: text(env, 'VITE_APPLE_REDIRECT_URI'),
    captchaSiteKey: text(env, 'VITE_CAPTCHA_SITE_KEY'),
    sessionAnalyticsProjectId: text(env, 'VITE_SESSION_ANALYTICS_PROJECT_ID'),
    pageAnalyticsMeasurementId: text(env, 'VITE_PAGE_ANALYTICS_MEASUREMENT_ID'),
    flagImageBaseUrl: text(env, 'VITE_FLAG_IMAGE_BASE_URL'),
    appMode: flag(env, 'VITE_APP_MODE', true),
  });
}

export const settings: Settings = readSettings(import.meta.env);
