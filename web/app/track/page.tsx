import { lazy, Suspense, useEffect } from 'react';
import { useNavigate, useSearchParams } from 'react-router';

import { PageContainer, PageHeader } from '@/components/page-header/page-header';
import { LoadingState } from '@/components/ui/spinner';
import { useAuth } from '@/core/auth-provider';

// The screen itself carries the views, the icon set and the tile grid; the guard decides first.
const TrackScreen = lazy(() =>
  import('./track-screen').then((module) => ({ default: module.TrackScreen })),
);

export const TRACK_TITLE = 'Track Activities';
export const TRACK_DESCRIPTION = 'Start and manage your time tracking';

export default function TrackPage() {
  const { isAuthenticated, isLoading, user } = useAuth();
  const navigate = useNavigate();
  const [searchParams] = useSearchParams();
  const inOnboardingTour = searchParams.get('tour') === 'onboarding';

  // This screen guards itself. It watches the sign-in flag rather than the restore: a fresh
  // load of "/track" goes to "/signin", whose guest guard sends a restored session back here.
  const destination = isLoading
    ? null
    : !isAuthenticated
      ? '/signin'
      : user && !user.onboarding_completed && !inOnboardingTour
        ? '/onboarding'
        : null;

  useEffect(() => {
    if (destination) void navigate(destination, { replace: true });
  }, [destination, navigate]);

  if (isLoading) return <LoadingState label="Loading..." />;
  if (destination || !isAuthenticated) return null;
  return (
    <Suspense
      fallback={
        <PageContainer>
          <PageHeader title={TRACK_TITLE} description={TRACK_DESCRIPTION} />
          <LoadingState label="Loading..." className="min-h-48" />
        </PageContainer>
      }
    >
      <TrackScreen searchParams={searchParams} />
    </Suspense>
  );
}
