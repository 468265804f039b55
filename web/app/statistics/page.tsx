import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function StatisticsPage() {
  return <ScreenTitle title="Statistics" />;
}
