import { Navigate } from 'react-router';

import { useAuth } from '@/core/auth-provider';

/**
 * The window always opens here: once the stored session has been restored (or not), go to the
 * app or to sign-in. Replacing (not pushing) keeps "/" out of the history, so Back never lands
 * on an empty page.
 */
export default function StartPage() {
  const { isInitializing, isAuthenticated } = useAuth();
  if (isInitializing) return null;
  return <Navigate to={isAuthenticated ? '/track' : '/signin'} replace />;
}
