import type { ReactNode } from 'react';
import { useLocation } from 'react-router';

import { cn } from '@/components/ui/cn';
import { useAuth } from '@/core/auth-provider';

import { SiteHeader } from './site-header';
import { TimezoneMismatchBanner } from './timezone-mismatch-banner';
import { useSidebarVisible } from './use-sidebar-visible';

/** Pages that draw their own centred card and carry no header; "/" only redirects. */
const PAGES_WITHOUT_HEADER = ['/', '/signin', '/signup', '/forgot-password', '/reset-password'];

export function showsSiteHeader(pathname: string): boolean {
  const path = pathname.length > 1 ? pathname.replace(/\/+$/, '') : pathname;
  return !PAGES_WITHOUT_HEADER.some(
    (page) => path === page || (page !== '/' && path.startsWith(`${page}/`)),
  );
}

/** Lays the page out beside the sidebar, under the time-zone banner and the header. */
export function DesktopAppShell({ children }: { children: ReactNode }) {
  const sidebar = useSidebarVisible();
  const { isInitializing } = useAuth();
  const { pathname } = useLocation();

  return (
    <div data-testid="app-shell" className={cn('flex min-h-dvh flex-col', sidebar && 'pl-14')}>
      <TimezoneMismatchBanner />
      {!isInitializing && showsSiteHeader(pathname) ? <SiteHeader /> : null}
      <main className="flex flex-1 flex-col">{children}</main>
    </div>
  );
}
