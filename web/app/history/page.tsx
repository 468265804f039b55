import { PassOnTour } from '@/components/guided-tour/onboarding-tour';
import { PageContainer, PageHeader } from '@/components/page-header/page-header';

export default function HistoryPage() {
  return (
    <PageContainer>
      <PageHeader title="History" />
      {/* The tour's steps for this screen come with the screen; until then it hands the tour on. */}
      <PassOnTour path="/history" />
    </PageContainer>
  );
}
