import type { ComponentType } from 'react';
import { useRouteError, type RouteObject } from 'react-router';

import { GuestRoute } from '@/components/route-guards/guest-route';
import { ProtectedRoute } from '@/components/route-guards/protected-route';

import Layout from './layout';

interface PageModule {
  default: ComponentType;
}

type Guard = 'guest' | 'signed-in' | 'none';

/**
 * A screen's failure (a render error, a chunk that would not load) is handed on to the frame's
 * error boundary, so every failure ends in the same error screen inside the providers.
 */
function RethrowRouteError(): never {
  throw useRouteError();
}

// Each screen is its own chunk; the router fetches it before it commits the navigation, so a
// screen never renders half-loaded.
function page(load: () => Promise<PageModule>, guard: Guard = 'none'): RouteObject['lazy'] {
  return async () => {
    const Screen = (await load()).default;
    if (guard === 'none') return { Component: Screen };
    const Guarded =
      guard === 'guest'
        ? () => (
            <GuestRoute>
              <Screen />
            </GuestRoute>
          )
        : () => (
            <ProtectedRoute>
              <Screen />
            </ProtectedRoute>
          );
    return { Component: Guarded };
  };
}

/**
 * The route table. Every path here except the catch-all is also listed in `PAGE_PATHS`, which
 * gives it a document of its own in the static export. "/track" and "/onboarding" guard
 * themselves.
 */
export const routes: RouteObject[] = [
  {
    path: '/',
    Component: Layout,
    // The first screen's chunk is still loading; an empty frame beats a flash of anything else.
    HydrateFallback: () => null,
    children: [
      {
        errorElement: <RethrowRouteError />,
        children: [
          { index: true, lazy: page(() => import('./page')) },
          { path: 'signin', lazy: page(() => import('./signin/page'), 'guest') },
          { path: 'signup', lazy: page(() => import('./signup/page'), 'guest') },
          { path: 'forgot-password', lazy: page(() => import('./forgot-password/page'), 'guest') },
          // Mailed links carry their token as a trailing path segment.
          {
            path: 'reset-password/:token?',
            lazy: page(() => import('./reset-password/page'), 'guest'),
          },
          { path: 'verify-email/:token?', lazy: page(() => import('./verify-email/page')) },
          { path: 'onboarding', lazy: page(() => import('./onboarding/page')) },
          { path: 'track', lazy: page(() => import('./track/page')) },
          { path: 'daily', lazy: page(() => import('./daily/page'), 'signed-in') },
          { path: 'weekly', lazy: page(() => import('./weekly/page'), 'signed-in') },
          { path: 'monthly', lazy: page(() => import('./monthly/page'), 'signed-in') },
          { path: 'history', lazy: page(() => import('./history/page'), 'signed-in') },
          { path: 'statistics', lazy: page(() => import('./statistics/page'), 'signed-in') },
          { path: 'settings', lazy: page(() => import('./settings/page')) },
          {
            path: 'settings/activities',
            lazy: page(() => import('./settings/activities/page'), 'signed-in'),
          },
          {
            path: 'settings/areas',
            lazy: page(() => import('./settings/areas/page'), 'signed-in'),
          },
          { path: 'profile', lazy: page(() => import('./profile/page'), 'signed-in') },
          { path: 'macos', lazy: page(() => import('./macos/page')) },
          { path: '*', lazy: page(() => import('./not-found')) },
        ],
      },
    ],
  },
];
