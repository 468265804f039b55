/**
 * Every route that has a screen of its own. The static export writes one document per entry,
 * so a deep link loads straight from the bundle instead of falling back to the landing page.
 */
export const PAGE_PATHS = [
  '/',
  '/signin',
  '/signup',
  '/forgot-password',
  '/reset-password',
  '/verify-email',
  '/onboarding',
  '/track',
  '/daily',
  '/weekly',
  '/monthly',
  '/history',
  '/statistics',
  '/settings',
  '/settings/activities',
  '/settings/areas',
  '/profile',
  '/macos',
] as const;

export type PagePath = (typeof PAGE_PATHS)[number];
