import { PassOnTour } from '@/components/guided-tour/onboarding-tour';
import { PageContainer, PageHeader } from '@/components/page-header/page-header';

export default function ProfilePage() {
  return (
    <PageContainer>
      <PageHeader title="Profile" />
      {/* The tour's steps for this screen come with the screen; until then it hands the tour on. */}
      <PassOnTour path="/profile" />
    </PageContainer>
  );
}
