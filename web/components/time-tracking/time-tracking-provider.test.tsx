import { act, render, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { ApiError, SessionExpiredError } from '@/core/api-client';

import { TimeTrackingProvider, useTimeTracking } from './time-tracking-provider';

vi.mock('@/core/auth-provider', () => ({ useAuth: () => ({ isAuthenticated: true }) }));

const entry = {
  id: 1,
  activity_id: 10,
  start_time: '2025-03-10T08:00:00',
  end_time: null,
  is_active: true,
  activity_name: 'A',
  activity_icon: null,
  activity_icon_color: null,
};

function fakeApi(failure: unknown) {
  return {
    startTracking: vi.fn(() => Promise.reject(failure)),
    switchTracking: vi.fn(() => Promise.reject(failure)),
    stopTracking: vi.fn(() => Promise.reject(failure)),
    deleteTimeEntry: vi.fn(() => Promise.reject(failure)),
    getCurrentTracking: vi.fn(() => Promise.resolve(entry)),
  };
}
const store = {
  invalidateDateCache: vi.fn(),
  fetchActivities: vi.fn(),
  addTrackedTimeToActivity: vi.fn(),
  fetchTimeEntriesByDate: vi.fn(),
};
const env = {
  createSocket: vi.fn(),
  getURL: () => 'ws://x/',
  getToken: () => null,
  now: () => 0,
  document,
  window,
};

describe('TimeTrackingProvider failures', () => {
  afterEach(() => vi.restoreAllMocks());

  it('outside a provider the hook says so', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<Probe />)).toThrow(
      'useTimeTracking must be used within a TimeTrackingProvider',
    );
  });

  it.each<[string, unknown, string | null, boolean]>([
    ['a message-less failure', new ApiError('', 500), 'Failed to start tracking', true],
    ['a failure with a message', new Error('Activity not found'), 'Activity not found', true],
    ['an expired session', new SessionExpiredError(), null, false],
  ])('start with %s', async (_, failure, error, rejects) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const api = fakeApi(failure);
    const wrapper = ({ children }: { children: ReactNode }) => (
      <TimeTrackingProvider
        api={api as never}
        store={store as never}
        channelEnvironment={env as never}
      >
        {children}
      </TimeTrackingProvider>
    );
    const { result } = renderHook(() => useTimeTracking(), { wrapper });
    await act(async () => {
      const outcome = result.current.startTracking(10).then(
        () => 'resolved',
        () => 'rejected',
      );
      expect(await outcome).toBe(rejects ? 'rejected' : 'resolved');
    });
    expect(result.current.error).toBe(error);
    expect(result.current.isLoading).toBe(false);
    expect(result.current.currentEntry).toEqual(entry);
  });
});

function Probe() {
  useTimeTracking();
  return null;
}
