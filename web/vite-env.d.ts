/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_API_BASE_URL?: string;
  readonly VITE_GOOGLE_CLIENT_ID?: string;
  readonly VITE_APPLE_SERVICE_ID?: string;
  readonly VITE_APPLE_REDIRECT_URI?: string;
  readonly VITE_CAPTCHA_SITE_KEY?: string;
  readonly VITE_SESSION_ANALYTICS_PROJECT_ID?: string;
  readonly VITE_PAGE_ANALYTICS_MEASUREMENT_ID?: string;
  readonly VITE_FLAG_IMAGE_BASE_URL?: string;
  readonly VITE_APP_MODE?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
