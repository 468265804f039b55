import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function DailyPage() {
  return <ScreenTitle title="Daily View" />;
}
