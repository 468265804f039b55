import { PageContainer, PageHeader } from '@/components/page-header/page-header';

export default function ActivitiesSettingsPage() {
  return (
    <PageContainer>
      <PageHeader title="Settings" description="Activities" />
    </PageContainer>
  );
}
