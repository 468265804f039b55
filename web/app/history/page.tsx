import { useSearchParams } from 'react-router';

import { isOnboardingTour, readTourParams } from '@/components/guided-tour/tour-address';
import { PageContainer, PageHeader } from '@/components/page-header/page-header';
import { useAuth } from '@/core/auth-provider';

import { HistoryTour } from './history-tour';
import { HistoryView } from './history-view';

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
