import { useEffect, type ReactNode } from 'react';

import { isSessionExpiredError } from '@/core/api-client';

/**
 * An expired session has already been handled (signed out, sign-in page on its way), so its
 * error must not surface as an unhandled failure; anything else is logged.
 */
export function onUnhandledRejection(event: PromiseRejectionEvent): void {
  if (isSessionExpiredError(event.reason)) {
    event.preventDefault();
    return;
  }
  console.error('Unhandled promise rejection:', event.reason);
}

export function onUncaughtError(event: ErrorEvent): void {
  if (isSessionExpiredError(event.error)) event.preventDefault();
}

/** Listens for failures nothing else caught, for as long as the page lives. */
export function GlobalErrorHandler({ children }: { children?: ReactNode }) {
  useEffect(() => {
    window.addEventListener('unhandledrejection', onUnhandledRejection);
    window.addEventListener('error', onUncaughtError);
    return () => {
      window.removeEventListener('unhandledrejection', onUnhandledRejection);
      window.removeEventListener('error', onUncaughtError);
    };
  }, []);
  return children;
}
