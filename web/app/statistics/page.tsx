import { PageContainer, PageHeader } from '@/components/page-header/page-header';

export default function StatisticsPage() {
  return (
    <PageContainer>
      <PageHeader title="Statistics" />
    </PageContainer>
  );
}
