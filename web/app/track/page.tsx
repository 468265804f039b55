import { useEffect } from 'react';
import { useNavigate, useSearchParams } from 'react-router';

import { PageContainer, PageHeader } from '@/components/page-header/page-header';
import { LoadingState } from '@/components/ui/spinner';
import { useAuth } from '@/core/auth-provider';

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
  if (destination) return null;
  return (
    <PageContainer>
      <PageHeader title="Track Activities" description="Start and manage your time tracking" />
    </PageContainer>
  );
}
