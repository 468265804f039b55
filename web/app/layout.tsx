import { Outlet } from 'react-router';

import { IdleDialog, TraySync } from '@/components/desktop-presence';
import { AnalyticsTag } from '@/components/frame/analytics-tag';
import { ErrorBoundary } from '@/components/frame/error-boundary';
import { GlobalErrorHandler } from '@/components/frame/global-error-handler';
import { GoogleProvider } from '@/components/frame/google-provider';
import { PageVisibilityProvider } from '@/components/frame/page-visibility-provider';
import { HostThemeSync } from '@/components/host-bridge';
import { DesktopAppShell } from '@/components/navigation/desktop-app-shell';
import { DesktopSidebar } from '@/components/navigation/desktop-sidebar';
import { ResendVerificationProvider } from '@/components/resend-verification/resend-verification-provider';
import { ThemeProvider } from '@/components/theme/theme-provider';
import { TimeTrackingProvider, useTimeTracking } from '@/components/time-tracking';
import { ToastProvider } from '@/components/toast/toast-provider';
import { DialogProvider } from '@/components/ui/dialog-registry';
import { TooltipProvider } from '@/components/ui/tooltip';
import { AuthProvider } from '@/core/auth-provider';

/** The sidebar's running dot follows the one running timer. */
function TrackingSidebar() {
  const { currentEntry } = useTimeTracking();
  return <DesktopSidebar isTracking={currentEntry !== null} />;
}

/**
 * The frame every screen renders inside. The order of the providers is fixed: each may use the
 * ones outside it, and the error screen sits inside all of them.
 */
export default function Layout() {
  return (
    <ThemeProvider>
      <GlobalErrorHandler>
        <PageVisibilityProvider>
          <GoogleProvider>
            <AuthProvider>
              <TimeTrackingProvider>
                <ToastProvider>
                  <ResendVerificationProvider>
                    <DialogProvider>
                      <ErrorBoundary>
                        <TooltipProvider delayDuration={300}>
                          <AnalyticsTag />
                          <HostThemeSync />
                          <TraySync />
                          <IdleDialog />
                          <TrackingSidebar />
                          <DesktopAppShell>
                            <Outlet />
                          </DesktopAppShell>
                        </TooltipProvider>
                      </ErrorBoundary>
                    </DialogProvider>
                  </ResendVerificationProvider>
                </ToastProvider>
              </TimeTrackingProvider>
            </AuthProvider>
          </GoogleProvider>
        </PageVisibilityProvider>
      </GlobalErrorHandler>
    </ThemeProvider>
  );
}
