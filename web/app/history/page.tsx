import { memo } from 'react';
import { useSearchParams } from 'react-router';

import { isOnboardingTour, readTourParams } from '@/components/guided-tour/tour-address';
import { PageContainer, PageHeader } from '@/components/page-header/page-header';
import { useAuth } from '@/core/auth-provider';

import { HistoryTour } from './history-tour';
import { HistoryView as HistoryViewBody } from './history-view';

// The page draws again when the signed-in profile changes (for the tour); the view, which follows
// only the address, need not: on a first load the profile's answer lands beside the day's.
const HistoryView = memo(HistoryViewBody);

export default function HistoryPage() {
  const [searchParams] = useSearchParams();
  const { user } = useAuth();
  const showTour = isOnboardingTour(searchParams) && user?.onboarding_completed === false;
  return (
    <PageContainer>
      <PageHeader title="History" />
      <div data-testid="time-tracking-content">
        <HistoryView />
      </div>
      {showTour ? <HistoryTour params={readTourParams(searchParams)} /> : null}
    </PageContainer>
  );
}
