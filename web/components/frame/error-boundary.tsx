import { TriangleAlert } from 'lucide-react';
import { Component, type ErrorInfo, type ReactNode } from 'react';

import { Button } from '@/components/ui/button';
import { pageLocation } from '@/core/page-location';
import { TokenStore } from '@/core/token-store';

/**
 * The way out of a broken page: forget the stored session (it may be what breaks it) and start
 * over on the sign-in page as a fresh load.
 */
export function restartAtSignIn(): void {
  TokenStore.clearTokens();
  pageLocation.assign('/signin');
}

export function ErrorScreen() {
  return (
    <div className="flex min-h-dvh items-center justify-center bg-background px-6">
      <div className="flex w-full max-w-sm flex-col items-center gap-5 rounded-2xl border bg-card p-8 text-center shadow-sm">
        <div className="flex size-14 items-center justify-center rounded-2xl bg-destructive/10 text-destructive">
          <TriangleAlert className="size-7" aria-hidden="true" />
        </div>
        <div className="flex flex-col gap-2">
          <h1 className="text-xl font-semibold tracking-tight">Something went wrong</h1>
          <p className="text-sm text-muted-foreground">
            An unexpected error occurred. Please try signing in again.
          </p>
        </div>
        <Button className="w-full" size="lg" onClick={restartAtSignIn}>
          Sign In
        </Button>
      </div>
    </div>
  );
}

interface ErrorBoundaryState {
  failed: boolean;
}

/** Replaces the whole page with the error screen when anything below fails to render. */
export class ErrorBoundary extends Component<{ children: ReactNode }, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { failed: false };

  static getDerivedStateFromError(): ErrorBoundaryState {
    return { failed: true };
  }

  override componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error('ErrorBoundary caught an error:', error, info.componentStack);
  }

  override render(): ReactNode {
    return this.state.failed ? <ErrorScreen /> : this.props.children;
  }
}
