import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function AreasSettingsPage() {
  return <ScreenTitle title="Settings" subtitle="Life Areas" />;
}
