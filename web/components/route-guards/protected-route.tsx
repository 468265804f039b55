import { useEffect, type ReactNode } from 'react';
import { useNavigate } from 'react-router';

import { LoadingState } from '@/components/ui/spinner';
import { useAuth } from '@/core/auth-provider';

export interface ProtectedRouteProps {
  children: ReactNode;
  /** Shown without a session instead of sending the user to sign up. */
  fallback?: ReactNode;
}

/** Lets a signed-in user through; sends everyone else to "/signup" (Back returns here). */
export function ProtectedRoute({ children, fallback }: ProtectedRouteProps) {
  const { isInitializing, isAuthenticated } = useAuth();
  const navigate = useNavigate();
  const leave = !isInitializing && !isAuthenticated && fallback === undefined;

  useEffect(() => {
    if (leave) void navigate('/signup');
  }, [leave, navigate]);

  if (isInitializing) return <LoadingState label="Loading your dashboard..." />;
  if (!isAuthenticated) return fallback ?? null;
  return children;
}
