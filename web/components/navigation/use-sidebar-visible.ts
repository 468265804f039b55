import { useLocation } from 'react-router';

import { useAuth } from '@/core/auth-provider';

import { useFullscreenFlag } from './use-fullscreen-flag';

export const SIDEBAR_WIDTH_PX = 56;

/** The sidebar shows for a settled session outside onboarding and outside full screen. */
export function sidebarVisible(state: {
  isAuthenticated: boolean;
  isLoading: boolean;
  pathname: string;
  fullscreen: boolean;
}): boolean {
  return (
    state.isAuthenticated &&
    !state.isLoading &&
    !state.pathname.startsWith('/onboarding') &&
    !state.fullscreen
  );
}

export function useSidebarVisible(): boolean {
  const { isAuthenticated, isLoading } = useAuth();
  const { pathname } = useLocation();
  const fullscreen = useFullscreenFlag();
  return sidebarVisible({ isAuthenticated, isLoading, pathname, fullscreen });
}
