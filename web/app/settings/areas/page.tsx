import { PageContainer, PageHeader } from '@/components/page-header/page-header';

export default function AreasSettingsPage() {
  return (
    <PageContainer>
      <PageHeader title="Settings" description="Life Areas" />
    </PageContainer>
  );
}
