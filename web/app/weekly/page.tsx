import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function WeeklyPage() {
  return <ScreenTitle title="Weekly View" />;
}
