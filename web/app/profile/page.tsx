import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function ProfilePage() {
  return <ScreenTitle title="Profile" />;
}
