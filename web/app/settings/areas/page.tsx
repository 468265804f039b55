import { PassOnTour } from '@/components/guided-tour/onboarding-tour';
import { PageContainer, PageHeader } from '@/components/page-header/page-header';

export default function AreasSettingsPage() {
  return (
    <PageContainer>
      <PageHeader title="Settings" description="Life Areas" />
      {/* The areas cards and their tour steps are not built yet; until then the tour moves on. */}
      <PassOnTour path="/settings/areas" />
    </PageContainer>
  );
}
