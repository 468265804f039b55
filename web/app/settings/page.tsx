import { Navigate } from 'react-router';

/** "/settings" has no screen of its own: it opens the first settings tab. */
export default function SettingsPage() {
  // NOTE: areas are the default until a signed-in user says otherwise (`use_areas` false).
  return <Navigate to="/settings/areas" replace />;
}
