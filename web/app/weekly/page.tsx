import { PageContainer, PageHeader } from '@/components/page-header/page-header';

export default function WeeklyPage() {
  return (
    <PageContainer>
      <PageHeader title="Weekly View" />
    </PageContainer>
  );
}
