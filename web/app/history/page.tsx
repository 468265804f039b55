import { PageContainer, PageHeader } from '@/components/page-header/page-header';

export default function HistoryPage() {
  return (
    <PageContainer>
      <PageHeader title="History" />
    </PageContainer>
  );
}
