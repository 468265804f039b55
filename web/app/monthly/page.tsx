import { PageContainer, PageHeader } from '@/components/page-header/page-header';

export default function MonthlyPage() {
  return (
    <PageContainer>
      <PageHeader title="Monthly View" />
    </PageContainer>
  );
}
