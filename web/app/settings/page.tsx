import { Navigate } from 'react-router';

import { useAuth } from '@/core/auth-provider';
import { usesAreas } from '@/core/records';

/** "/settings" has no screen of its own: it opens the first settings tab the user works with. */
export default function SettingsPage() {
  const { isInitializing, user } = useAuth();
  if (isInitializing) return null;
  return <Navigate to={usesAreas(user) ? '/settings/areas' : '/settings/activities'} replace />;
}
