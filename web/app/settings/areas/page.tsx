import { lazy, Suspense } from 'react';
import { useSearchParams } from 'react-router';

import { SettingsFrame } from '@/components/settings-frame/settings-frame';
import { LoadingState } from '@/components/ui/spinner';

// The cards, their drag kit and the dialogs come with the screen itself, after the frame.
const AreasScreen = lazy(() =>
  import('./areas-screen').then((module) => ({ default: module.AreasScreen })),
);

export default function AreasSettingsPage() {
  const [searchParams] = useSearchParams();
  return (
    <SettingsFrame>
      <Suspense fallback={<LoadingState label="Loading..." className="min-h-48" />}>
        <AreasScreen searchParams={searchParams} />
      </Suspense>
    </SettingsFrame>
  );
}
