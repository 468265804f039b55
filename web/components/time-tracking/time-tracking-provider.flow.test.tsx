import { act, renderHook } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LiveChannelEnvironment } from '@/core/live-channel';
import type { TimeEntry } from '@/core/records';
import { deferred } from '@/core/test-helpers';

import {
  POLL_PERIOD_MS,
  RE_READ_DELAY_MS,
  TimeTrackingProvider,
  useTimeTracking,
} from './time-tracking-provider';
import { toggleActivityTracking, type TrackingControls } from './tracking-rule';

const auth = vi.hoisted(() => ({ isAuthenticated: true }));
vi.mock('@/core/auth-provider', () => ({ useAuth: () => auth }));

function entry(id: number, extra: Partial<TimeEntry> = {}): TimeEntry {
  return {
    id,
    activity_id: id * 10,
    start_time: '2025-03-10T08:00:00Z',
    end_time: null,
    is_active: true,
    activity_name: `Activity ${id}`,
    activity_icon: null,
    activity_icon_color: null,
    ...extra,
  };
}

/** A service whose current entry the test sets; every call answers from it. */
function fakeService(initial: TimeEntry | null = null) {
  const server = { current: initial };
  const api = {
    startTracking: vi.fn(async (activityId: number) => {
      server.current = entry(activityId / 10);
      return { ...server.current, start_time: '2025-03-10T08:00:05Z' };
    }),
    switchTracking: vi.fn(async (activityId: number) => {
      const old = server.current ?? entry(0);
      server.current = entry(activityId / 10);
      return { old_entry: { ...old, is_active: false }, new_entry: server.current };
    }),
    stopTracking: vi.fn(async () => {
      server.current = null;
    }),
    deleteTimeEntry: vi.fn(async () => undefined),
    getCurrentTracking: vi.fn(async () => server.current),
  };
  return { server, api };
}

class FakeSocket {
  readyState = 0;
  onopen: (() => void) | null = null;
  onmessage: ((event: { data: string }) => void) | null = null;
  onerror: (() => void) | null = null;
  onclose: (() => void) | null = null;
  sent: string[] = [];
  send(data: string) {
    this.sent.push(data);
  }
  close() {
    this.readyState = 3;
  }
  receive(message: unknown) {
    this.onmessage?.({ data: typeof message === 'string' ? message : JSON.stringify(message) });
  }
}

function setup(initial: TimeEntry | null = null, firstLoad?: Error) {
  const { server, api } = fakeService(initial);
  if (firstLoad) api.getCurrentTracking.mockRejectedValueOnce(firstLoad);
  const store = {
    invalidateDateCache: vi.fn(),
    fetchActivities: vi.fn(() => Promise.resolve([])),
    addTrackedTimeToActivity: vi.fn(),
    fetchTimeEntriesByDate: vi.fn(() => Promise.resolve([])),
  };
  const sockets: FakeSocket[] = [];
  const env: LiveChannelEnvironment = {
    createSocket: () => {
      const socket = new FakeSocket();
      sockets.push(socket);
      return socket as unknown as WebSocket;
    },
    getURL: () => 'ws://service/ws/time-tracking/',
    getToken: () => 'token',
    now: () => Date.now(),
    document,
    window,
  };
  let renders = 0;
  const wrapper = ({ children }: { children: ReactNode }) => (
    <TimeTrackingProvider api={api as never} store={store as never} channelEnvironment={env}>
      {children}
    </TimeTrackingProvider>
  );
  const view = renderHook(
    () => {
      renders += 1;
      return useTimeTracking();
    },
    { wrapper },
  );
  const socket = () => {
    const last = sockets.at(-1);
    if (!last) throw new Error('no socket');
    return last;
  };
  return { ...view, server, api, store, socket, renders: () => renders };
}

const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

let vibrate: ReturnType<typeof vi.fn>;
beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2025-03-10T12:00:00Z') });
  auth.isAuthenticated = true;
  vibrate = vi.fn();
  Object.defineProperty(navigator, 'vibrate', { value: vibrate, configurable: true });
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('TimeTrackingProvider operations', () => {
  it('start pulses, shows the answer at once, then takes the service view 500 ms later', async () => {
    const { result, api } = setup();
    await settle();
    expect(result.current.isLoading).toBe(false);

    await act(() => result.current.startTracking(20));
    expect(vibrate).toHaveBeenLastCalledWith([50]);
    expect(result.current.currentEntry?.start_time).toBe('2025-03-10T08:00:05Z');
    expect(result.current.isLoading).toBe(false);

    await wait(RE_READ_DELAY_MS);
    // The re-read replaces the answer with what the service holds now.
    expect(result.current.currentEntry).toEqual(entry(2));
    expect(api.getCurrentTracking).toHaveBeenCalledTimes(2);
  });

  it('a switch right after a start ends on the service entry once both re-reads are in', async () => {
    const { result } = setup();
    await settle();
    await act(() => result.current.startTracking(10));
    await wait(200);
    await act(() => result.current.switchTracking(30));
    expect(result.current.currentEntry).toEqual(entry(3));
    await wait(RE_READ_DELAY_MS);
    expect(result.current.currentEntry).toEqual(entry(3));
    expect(vibrate).toHaveBeenCalledTimes(2);
  });

  it('stop gives the success pulse and clears the running entry', async () => {
    const { result } = setup(entry(1));
    await settle();
    expect(result.current.currentEntry).toEqual(entry(1));
    await act(() => result.current.stopTracking());
    expect(result.current.currentEntry).toBeNull();
    expect(vibrate).toHaveBeenLastCalledWith([30, 50, 30]);
  });

  it('deleting the running entry clears it without touching isLoading', async () => {
    const { result } = setup(entry(1));
    await settle();
    await act(() => result.current.deleteTimeEntry(1));
    expect(result.current.currentEntry).toBeNull();
    expect(result.current.isLoading).toBe(false);
  });
});

let later: ReturnType<typeof deferred<never>>;
let failing: ReturnType<typeof deferred<never>>;
beforeEach(() => {
  later = deferred<never>();
  failing = deferred<never>();
  // Only the stop case takes this failure; in the others nobody waits for it.
  failing.promise.catch(() => undefined);
});

describe('TimeTrackingProvider background reads', () => {
  it('polls every 15 s only while running, re-rendering only when the entry changed', async () => {
    const { result, api, server, renders } = setup(entry(1));
    await settle();
    const calls = api.getCurrentTracking.mock.calls.length;
    const before = renders();

    await wait(POLL_PERIOD_MS);
    expect(api.getCurrentTracking).toHaveBeenCalledTimes(calls + 1);
    expect(renders()).toBe(before);

    server.current = entry(1, { start_time: '2025-03-10T07:00:00Z' });
    await wait(POLL_PERIOD_MS);
    expect(result.current.currentEntry?.start_time).toBe('2025-03-10T07:00:00Z');

    server.current = null;
    await wait(POLL_PERIOD_MS);
    expect(result.current.currentEntry).toBeNull();
    const afterStop = api.getCurrentTracking.mock.calls.length;
    await wait(POLL_PERIOD_MS * 3);
    expect(api.getCurrentTracking).toHaveBeenCalledTimes(afterStop);
  });

  it('a failed first load is no error for the user', async () => {
    const { result } = setup(null, new Error('down'));
    await settle();
    expect(result.current.error).toBeNull();
    expect(result.current.isLoading).toBe(false);
    expect(console.warn).toHaveBeenCalledWith(
      'TimeTracking: Failed to load current tracking (backend may not be running)',
    );
  });

  it('drops a first load that answers after sign-out, and sign-out resets the state', async () => {
    const { result, api, rerender } = setup(entry(1));
    await settle();
    expect(result.current.currentEntry).toEqual(entry(1));

    auth.isAuthenticated = false;
    rerender();
    await settle();
    expect(result.current).toMatchObject({
      currentEntry: null,
      isLoading: false,
      error: null,
      isWebSocketConnected: false,
    });

    const late = deferred<TimeEntry | null>();
    api.getCurrentTracking.mockReturnValueOnce(late.promise);
    auth.isAuthenticated = true;
    rerender();
    auth.isAuthenticated = false;
    rerender();
    late.resolve(entry(9));
    await settle();
    expect(result.current.currentEntry).toBeNull();
  });

  type Setup = ReturnType<typeof setup>;
  it.each<[string, (view: Setup) => Promise<void>, (view: Setup) => void]>([
    [
      'a start',
      async ({ api }) => {
        api.startTracking.mockImplementationOnce(() => later.promise);
      },
      ({ result }) => void result.current.startTracking(10).catch(() => undefined),
    ],
    [
      'a switch',
      async ({ api }) => {
        api.switchTracking.mockImplementationOnce(() => later.promise);
      },
      ({ result }) => void result.current.switchTracking(20).catch(() => undefined),
    ],
    [
      'a failing stop',
      async ({ api }) => {
        api.stopTracking.mockImplementationOnce(() => failing.promise);
      },
      ({ result }) => void result.current.stopTracking().catch(() => undefined),
    ],
    [
      'a poll',
      async ({ api }) => {
        api.getCurrentTracking.mockImplementationOnce(() => later.promise);
        await wait(POLL_PERIOD_MS);
      },
      () => undefined,
    ],
    [
      'the re-read after a start',
      async ({ result }) => {
        await act(() => result.current.startTracking(10));
      },
      () => undefined,
    ],
  ])('%s answered after sign-out leaves the signed-out state alone', async (_case, arm, fire) => {
    const view = setup(entry(1));
    await settle();
    await arm(view);
    fire(view);
    await settle();
    auth.isAuthenticated = false;
    view.rerender();
    await settle();
    view.server.current = entry(7);
    later.resolve(entry(7) as never);
    failing.reject(new Error('Failed to stop tracking'));
    await wait(RE_READ_DELAY_MS + POLL_PERIOD_MS);
    expect(view.result.current).toMatchObject({
      currentEntry: null,
      error: null,
      isLoading: false,
    });
  });

  it('a return to visibility reloads the UTC day and the running entry', async () => {
    const { result, store, server } = setup();
    await settle();
    server.current = entry(4);
    await act(async () => {
      document.dispatchEvent(new Event('visibilitychange'));
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(store.fetchTimeEntriesByDate).toHaveBeenCalledWith('2025-03-10', true);
    expect(result.current.currentEntry).toEqual(entry(4));
  });
});

describe('TimeTrackingProvider live messages', () => {
  it('credits the stopped entry, then marks the day stale before reloading the activities', async () => {
    const { result, socket, store } = setup(entry(1));
    await settle();
    await act(async () =>
      socket().receive({
        type: 'tracking_stopped',
        entry: entry(1, {
          start_time: '2025-03-10T11:00:00Z',
          end_time: '2025-03-10T11:30:00Z',
          is_active: false,
        }),
      }),
    );
    expect(result.current.currentEntry).toBeNull();
    expect(store.addTrackedTimeToActivity).toHaveBeenCalledWith(10, 1800);
    const [invalidated] = store.invalidateDateCache.mock.invocationCallOrder;
    const [reloaded] = store.fetchActivities.mock.invocationCallOrder;
    expect(invalidated).toBeLessThan(reloaded ?? -1);
    expect(store.fetchActivities).toHaveBeenCalledWith(true);
  });

  it('credits a stopped entry once when its message arrives twice, even for an unknown activity', async () => {
    const { result, socket, store } = setup(entry(1));
    await settle();
    const stopped = {
      type: 'tracking_stopped',
      entry: entry(1, {
        activity_id: 999,
        start_time: '2025-03-10T11:00:00Z',
        end_time: '2025-03-10T11:10:00Z',
        is_active: false,
      }),
    };
    await act(async () => {
      socket().receive(stopped);
      socket().receive(stopped);
    });
    expect(store.addTrackedTimeToActivity).toHaveBeenCalledTimes(1);
    expect(store.addTrackedTimeToActivity).toHaveBeenCalledWith(999, 600);
    expect(result.current).toMatchObject({ currentEntry: null, error: null });
  });

  it('keeps working after frames that are not JSON, unknown types and entries without fields', async () => {
    const { result, socket } = setup();
    await settle();
    await act(async () => {
      socket().receive('{not json');
      socket().receive({ type: 'confetti' });
      socket().receive({ type: 'current_state', entry: { activity_id: 5 } });
      socket().receive({ type: 'entry_deleted', entry_id: 12345 });
      socket().receive('null');
    });
    expect(result.current.currentEntry).toBeNull();
    await act(async () => socket().receive({ type: 'tracking_started', entry: entry(6) }));
    expect(result.current.currentEntry).toEqual(entry(6));
  });
});

describe('toggleActivityTracking', () => {
  function controls(current: TimeEntry | null, failure?: Error): TrackingControls {
    const call = () => (failure ? Promise.reject(failure) : Promise.resolve());
    return {
      currentEntry: current,
      startTracking: vi.fn(call),
      switchTracking: vi.fn(call),
      stopTracking: vi.fn(call),
    };
  }

  it.each<[string, TimeEntry | null, keyof TrackingControls, unknown[]]>([
    ['nothing runs: start', null, 'startTracking', [20]],
    ['this activity runs: stop', entry(2), 'stopTracking', []],
    ['another runs: switch', entry(3), 'switchTracking', [20]],
  ])('%s', async (_, current, operation, args) => {
    const tracking = controls(current);
    await toggleActivityTracking(tracking, 20);
    expect(tracking[operation]).toHaveBeenCalledWith(...args);
    const others = (['startTracking', 'switchTracking', 'stopTracking'] as const).filter(
      (name) => name !== operation,
    );
    for (const other of others) expect(tracking[other]).not.toHaveBeenCalled();
  });

  it('only logs a failure', async () => {
    const failure = new Error('Activity not found');
    await expect(toggleActivityTracking(controls(null, failure), 20)).resolves.toBeUndefined();
    expect(console.error).toHaveBeenCalledWith('Failed to update tracking:', failure);
  });
});
