import { ScreenTitle } from '@/components/screen-title/screen-title';

export default function OnboardingPage() {
  return <ScreenTitle title="Welcome to Velmora!" />;
}
