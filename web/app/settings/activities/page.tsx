import { useSearchParams } from 'react-router';

import { ActivitiesScreen } from './activities-screen';
import { SettingsFrame } from './settings-frame';

export default function ActivitiesSettingsPage() {
  const [searchParams] = useSearchParams();
  return (
    <SettingsFrame>
      <ActivitiesScreen searchParams={searchParams} />
    </SettingsFrame>
  );
}
