import { lazy, Suspense } from 'react';
import { useSearchParams } from 'react-router';

import { SettingsFrame } from '@/components/settings-frame/settings-frame';
import { LoadingState } from '@/components/ui/spinner';

// The tree, its drag kit and the activity form come with the screen itself, after the frame.
const ActivitiesScreen = lazy(() =>
  import('./activities-screen').then((module) => ({ default: module.ActivitiesScreen })),
);

export default function ActivitiesSettingsPage() {
  const [searchParams] = useSearchParams();
  return (
    <SettingsFrame>
      <Suspense fallback={<LoadingState label="Loading..." className="min-h-48" />}>
        <ActivitiesScreen searchParams={searchParams} />
      </Suspense>
    </SettingsFrame>
  );
}
