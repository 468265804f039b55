import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function HistoryPage() {
  return <ScreenTitle title="History" />;
}
