import { PageContainer, PageHeader } from '@/components/page-header/page-header';

export default function DailyPage() {
  return (
    <PageContainer>
      <PageHeader title="Daily View" />
    </PageContainer>
  );
}
