import { useCallback, useEffect, useRef } from 'react';
import { useLocation, useNavigate, useSearchParams } from 'react-router';

import { apiClient } from '@/core/api-client';
import { useAuth } from '@/core/auth-provider';
import { dataStore } from '@/core/data-store';
import { usesAreas } from '@/core/records';

import { nextMove, previousAddress, skipAddress } from './onboarding-chain';
import { isOnboardingTour, readTourParams } from './tour-address';

/**
 * Ends onboarding on the service and then goes to `destination` whatever the outcome: a user who
 * asked to leave the tour is never kept in it by a failed call. A second call while one runs is
 * ignored, so a double click sends once.
 */
export function useCompleteOnboarding(): (
  destination: string,
  options?: { replace?: boolean },
) => Promise<void> {
  const { user, updateUser } = useAuth();
  const navigate = useNavigate();
  const running = useRef(false);
  const withAreas = usesAreas(user);
  return useCallback(
    async (destination: string, options?: { replace?: boolean }) => {
      if (running.current) return;
      running.current = true;
      try {
        const updated = await apiClient.completeOnboarding(withAreas);
        updateUser(updated);
        dataStore.clearCache();
      } catch (error) {
        console.error('Failed to complete onboarding:', error);
      } finally {
        running.current = false;
      }
      void navigate(destination, { replace: options?.replace ?? false });
    },
    [navigate, updateUser, withAreas],
  );
}

/** "Skip tour" on a screen of the chain: ends onboarding and leaves the tour. */
export function useSkipOnboardingTour(path: string): () => void {
  const complete = useCompleteOnboarding();
  return useCallback(() => void complete(skipAddress(path)), [complete, path]);
}

/**
 * Stands in for the tour of a chain screen whose steps do not exist yet: it hands the tour on at
 * once (back the way it came when entered from the next screen), so the chain never stops on a
 * screen with nothing to show. Renders nothing.
 */
export function PassOnTour({ path }: { path: string }) {
  const [searchParams] = useSearchParams();
  const location = useLocation();
  const navigate = useNavigate();
  const { user, isInitializing } = useAuth();
  const complete = useCompleteOnboarding();
  const handled = useRef<string | null>(null);

  const inTour = isOnboardingTour(searchParams);
  // The profile's step is shown after onboarding ended; the other screens only during it.
  const active =
    inTour &&
    !isInitializing &&
    user !== null &&
    (path === '/profile' || user.onboarding_completed === false);

  useEffect(() => {
    if (!active) return;
    const key = location.key;
    if (handled.current === key) return;
    handled.current = key;
    if (path === '/profile') {
      void navigate('/track', { replace: true });
      return;
    }
    const params = readTourParams(searchParams);
    const withAreas = usesAreas(user);
    if (params.startFromEnd) {
      const back = previousAddress(path, params.offset, params.total, withAreas);
      void navigate(back ?? '/track', { replace: true });
      return;
    }
    const move = nextMove(path, params.offset, params.total, withAreas);
    if (move.kind === 'complete') void complete(move.address, { replace: true });
    else void navigate(move.address, { replace: true });
  }, [active, complete, location.key, navigate, path, searchParams, user]);

  return null;
}
