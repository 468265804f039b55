import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function ActivitiesSettingsPage() {
  return <ScreenTitle title="Settings" subtitle="Activities" />;
}
