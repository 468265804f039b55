import { render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { storeSession } from '@/components/test-support/render-app';
import { apiClient } from '@/core/api-client';
import { AuthProvider } from '@/core/auth-provider';
import { jsonResponse, SAMPLE_USER, stubFetch } from '@/core/test-helpers';

import { AnalyticsTag } from './analytics-tag';

const sessionAnalytics = vi.hoisted(() => ({
  init: vi.fn(),
  consent: vi.fn(),
  identify: vi.fn(),
}));
vi.mock('@microsoft/clarity', () => ({ default: sessionAnalytics }));

beforeEach(() => {
  localStorage.clear();
  document.head.innerHTML = '';
  stubFetch(apiClient.getBaseURL(), () => jsonResponse(200, { user: SAMPLE_USER }));
});

afterEach(() => {
  vi.clearAllMocks();
  vi.unstubAllGlobals();
  delete (window as { dataLayer?: unknown }).dataLayer;
});

function renderTag(projectId: string, measurementId: string) {
  return render(
    <AuthProvider>
      <AnalyticsTag projectId={projectId} measurementId={measurementId} />
    </AuthProvider>,
  );
}

const pageScripts = () => document.head.querySelectorAll('script');

describe('AnalyticsTag', () => {
  it('stays off, loading nothing, while both ids are empty', async () => {
    storeSession();
    renderTag('', '');
    await new Promise((done) => setTimeout(done, 20));
    expect(sessionAnalytics.init).not.toHaveBeenCalled();
    expect(sessionAnalytics.identify).not.toHaveBeenCalled();
    expect(pageScripts()).toHaveLength(0);
  });

  it('starts session analytics with consent and names the signed-in user by email', async () => {
    storeSession();
    renderTag('project-7', '');
    await waitFor(() => expect(sessionAnalytics.identify).toHaveBeenCalledWith(SAMPLE_USER.email));
    expect(sessionAnalytics.init).toHaveBeenCalledWith('project-7');
    expect(sessionAnalytics.consent).toHaveBeenCalledWith(true);
  });

  it('names nobody without a session', async () => {
    renderTag('project-7', '');
    await waitFor(() => expect(sessionAnalytics.init).toHaveBeenCalled());
    await new Promise((done) => setTimeout(done, 20));
    expect(sessionAnalytics.identify).not.toHaveBeenCalled();
  });

  it('loads the page-analytics script once with its measurement id', () => {
    const first = renderTag('', 'G-TEST 1');
    first.unmount();
    renderTag('', 'G-TEST 1');
    const scripts = [...pageScripts()];
    expect(scripts).toHaveLength(1);
    expect(scripts[0]?.src).toMatch(/\?id=G-TEST%201$/);
    const dataLayer = (window as { dataLayer?: IArguments[] }).dataLayer ?? [];
    expect(dataLayer.map((entry) => [...entry])).toContainEqual(['config', 'G-TEST 1']);
  });
});
