import { useEffect, type ReactNode } from 'react';
import { useNavigate } from 'react-router';

import { LoadingState } from '@/components/ui/spinner';
import { useAuth } from '@/core/auth-provider';

export interface GuestRouteProps {
  children: ReactNode;
  /** Where a signed-in user goes instead. */
  to?: string;
}

/** Shows a signed-out page; a signed-in user is sent on to the app. */
export function GuestRoute({ children, to = '/track' }: GuestRouteProps) {
  const { isInitializing, isAuthenticated } = useAuth();
  const navigate = useNavigate();
  const leave = !isInitializing && isAuthenticated;

  useEffect(() => {
    // Replacing keeps the guest page out of the history: Back from the app must not bounce.
    if (leave) void navigate(to, { replace: true });
  }, [leave, navigate, to]);

  if (isInitializing) return <LoadingState label="Loading..." />;
  if (isAuthenticated) return null;
  return children;
}
