import type { ComponentType } from 'react';
import type { RouteObject } from 'react-router';

import Layout from './layout';

interface PageModule {
  default: ComponentType;
}

// Each screen is its own chunk; the router fetches it before it commits the navigation, so a
// screen never renders half-loaded.
function page(load: () => Promise<PageModule>): RouteObject['lazy'] {
  return async () => ({ Component: (await load()).default });
}

/**
 * The route table. Every path here except the catch-all is also listed in `PAGE_PATHS`, which
 * gives it a document of its own in the static export.
 */
export const routes: RouteObject[] = [
  {
    path: '/',
    Component: Layout,
    // The first screen's chunk is still loading; an empty frame beats a flash of anything else.
    HydrateFallback: () => null,
    children: [
      { index: true, lazy: page(() => import('./page')) },
      { path: 'signin', lazy: page(() => import('./signin/page')) },
      { path: 'signup', lazy: page(() => import('./signup/page')) },
      { path: 'forgot-password', lazy: page(() => import('./forgot-password/page')) },
      // Mailed links carry their token as a trailing path segment.
      { path: 'reset-password/:token?', lazy: page(() => import('./reset-password/page')) },
      { path: 'verify-email/:token?', lazy: page(() => import('./verify-email/page')) },
      { path: 'onboarding', lazy: page(() => import('./onboarding/page')) },
      { path: 'track', lazy: page(() => import('./track/page')) },
      { path: 'daily', lazy: page(() => import('./daily/page')) },
      { path: 'weekly', lazy: page(() => import('./weekly/page')) },
      { path: 'monthly', lazy: page(() => import('./monthly/page')) },
      { path: 'history', lazy: page(() => import('./history/page')) },
      { path: 'statistics', lazy: page(() => import('./statistics/page')) },
      { path: 'settings', lazy: page(() => import('./settings/page')) },
      { path: 'settings/activities', lazy: page(() => import('./settings/activities/page')) },
      { path: 'settings/areas', lazy: page(() => import('./settings/areas/page')) },
      { path: 'profile', lazy: page(() => import('./profile/page')) },
      { path: 'macos', lazy: page(() => import('./macos/page')) },
      { path: '*', lazy: page(() => import('./not-found')) },
    ],
  },
];
