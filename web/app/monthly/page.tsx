import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function MonthlyPage() {
  return <ScreenTitle title="Monthly View" />;
}
