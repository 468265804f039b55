import { PageContainer, PageHeader } from '@/components/page-header/page-header';

export default function ProfilePage() {
  return (
    <PageContainer>
      <PageHeader title="Profile" />
    </PageContainer>
  );
}
