import { useEffect } from 'react';

import { useAuth } from '@/core/auth-provider';
import { settings } from '@/core/settings';

const PAGE_ANALYTICS_SCRIPT = 'https://www.googletagmanager.com/gtag/js?id=';

interface SessionAnalytics {
  init(projectId: string): void;
  consent(granted?: boolean): void;
  identify(customId: string): void;
}

type AnalyticsWindow = Window & { dataLayer?: unknown[] };

let sessionAnalytics: Promise<SessionAnalytics> | null = null;

// Loaded on first use, so a page without a project id loads none of it; one load serves every
// call, so "identify" always follows "init".
function loadSessionAnalytics(): Promise<SessionAnalytics> {
  sessionAnalytics ??= import('@microsoft/clarity').then((module) => module.default);
  return sessionAnalytics;
}

/** Loads the page-analytics script once the document is interactive. */
export function startPageAnalytics(measurementId: string, doc: Document = document): void {
  const src = PAGE_ANALYTICS_SCRIPT + encodeURIComponent(measurementId);
  const start = () => {
    const view = doc.defaultView as AnalyticsWindow | null;
    // Once per page, however often the tag mounts.
    if (!view || doc.querySelector(`script[src="${src}"]`)) return;
    view.dataLayer = view.dataLayer ?? [];
    const dataLayer = view.dataLayer;
    const gtag: (...args: unknown[]) => void = function () {
      // eslint-disable-next-line prefer-rest-params -- the script reads only `arguments` objects
      dataLayer.push(arguments);
    };
    gtag('js', new Date());
    gtag('config', measurementId);
    const script = doc.createElement('script');
    script.async = true;
    script.src = src;
    doc.head.appendChild(script);
  };
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
}

/**
 * Session and page analytics. Both stay off, loading nothing, while their ids are empty (the
 * desktop build's default).
 */
export function AnalyticsTag({
  projectId = settings.sessionAnalyticsProjectId,
  measurementId = settings.pageAnalyticsMeasurementId,
}: {
  projectId?: string;
  measurementId?: string;
}) {
  const { isAuthenticated, user } = useAuth();
  const email = isAuthenticated ? (user?.email ?? '') : '';

  useEffect(() => {
    if (projectId === '') return;
    void loadSessionAnalytics()
      .then((analytics) => {
        analytics.init(projectId);
        analytics.consent(true);
      })
      .catch((error: unknown) => console.error('Session analytics failed to start:', error));
  }, [projectId]);

  useEffect(() => {
    if (projectId === '' || email === '') return;
    void loadSessionAnalytics()
      .then((analytics) => analytics.identify(email))
      .catch((error: unknown) => console.error('Session analytics failed to identify:', error));
  }, [projectId, email]);

  useEffect(() => {
    if (measurementId !== '') startPageAnalytics(measurementId);
  }, [measurementId]);

  return null;
}
