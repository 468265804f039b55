import { GoogleOAuthProvider } from '@react-oauth/google';
import { Component, type ReactNode } from 'react';

import { isHostPresent } from '@/core/api-client';
import { DEFAULT_GOOGLE_CLIENT_ID, settings } from '@/core/settings';

interface BoundaryState {
  failed: boolean;
}

/** A failing sign-in library only switches Google sign-in off; the page goes on without it. */
class GoogleErrorBoundary extends Component<
  { children: ReactNode; fallback: ReactNode },
  BoundaryState
> {
  override state: BoundaryState = { failed: false };

  static getDerivedStateFromError(): BoundaryState {
    return { failed: true };
  }

  override componentDidCatch(error: Error): void {
    console.error('GoogleOAuthProvider error (Google Sign-In disabled):', error.message);
  }

  override render(): ReactNode {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}

/**
 * Sets up Google's sign-in library for the page. Without a client id nothing is loaded.
 *
 * NOTE: inside the desktop host the library is never loaded: sign-in there runs in the default
 * browser, and a remote script in this page could reach the host's commands.
 */
export function GoogleProvider({
  children,
  clientId = settings.googleClientId,
}: {
  children: ReactNode;
  clientId?: string;
}) {
  // The local stand-in's client id means Google itself is not in use: its library would only
  // fetch a remote script that knows nothing of that id.
  if (clientId === '' || clientId === DEFAULT_GOOGLE_CLIENT_ID || isHostPresent()) return children;
  return (
    <GoogleErrorBoundary fallback={children}>
      <GoogleOAuthProvider clientId={clientId}>{children}</GoogleOAuthProvider>
    </GoogleErrorBoundary>
  );
}
