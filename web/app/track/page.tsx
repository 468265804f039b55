import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function TrackPage() {
  return <ScreenTitle title="Track Activities" />;
}
