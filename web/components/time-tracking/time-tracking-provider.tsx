import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';

import { apiClient, isSessionExpiredError } from '@/core/api-client';
import { useAuth } from '@/core/auth-provider';
import { dataStore } from '@/core/data-store';
import { useLiveChannel, type LiveChannelEnvironment, type LiveMessage } from '@/core/live-channel';
import type { TimeEntry } from '@/core/records';

import { haptics } from './haptics';
import { applyLiveMessage, secondsToCredit, type TrackingState } from './live-messages';

export const RE_READ_DELAY_MS = 500;
export const POLL_PERIOD_MS = 15_000;
/** How many finished entries are remembered as credited, against repeated live messages. */
const CREDITED_ENTRIES_KEPT = 200;

export interface TimeTrackingContextValue extends TrackingState {
  startTracking: (activityId: number) => Promise<void>;
  switchTracking: (activityId: number) => Promise<void>;
  stopTracking: () => Promise<void>;
  deleteTimeEntry: (entryId: number) => Promise<void>;
  refreshCurrentTracking: () => Promise<void>;
  clearError: () => void;
  refreshNotification: () => void;
}

type TrackingApi = Pick<
  typeof apiClient,
  'startTracking' | 'switchTracking' | 'stopTracking' | 'deleteTimeEntry' | 'getCurrentTracking'
>;
type TrackingStore = Pick<
  typeof dataStore,
  'invalidateDateCache' | 'fetchActivities' | 'addTrackedTimeToActivity' | 'fetchTimeEntriesByDate'
>;

const TimeTrackingContext = createContext<TimeTrackingContextValue | null>(null);

const INITIAL_STATE: TrackingState = {
  currentEntry: null,
  isLoading: true,
  error: null,
  isWebSocketConnected: false,
};

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

function sameEntry(a: TimeEntry | null, b: TimeEntry | null): boolean {
  if (!a || !b) return a === b;
  return (
    a.id === b.id &&
    a.is_active === b.is_active &&
    a.activity_id === b.activity_id &&
    a.start_time === b.start_time &&
    a.end_time === b.end_time
  );
}

export interface TimeTrackingProviderProps {
  children: ReactNode;
  api?: TrackingApi;
  store?: TrackingStore;
  channelEnvironment?: LiveChannelEnvironment;
}

/** The one owner of the running entry; every screen reads it through `useTimeTracking`. */
export function TimeTrackingProvider({
  children,
  api = apiClient,
  store = dataStore,
  channelEnvironment,
}: TimeTrackingProviderProps) {
  const { isAuthenticated, user } = useAuth();
  const [state, setRenderedState] = useState<TrackingState>(INITIAL_STATE);
  // Every sign-in and sign-out starts a new session number. An answer or timer that belongs to
  // an earlier number is dropped, so nothing asked for before a sign-out reaches the state after
  // it. Counted during render, so that no answer can slip in before an effect would run.
  const sessionKey = isAuthenticated ? `in:${user?.email ?? ''}` : 'out';
  const session = useRef({ key: sessionKey, number: 0 });
  if (session.current.key !== sessionKey) {
    session.current = { key: sessionKey, number: session.current.number + 1 };
  }
  /** A test for whether the session current now is still the current one. */
  const sameSession = useCallback(() => {
    const number = session.current.number;
    return () => session.current.number === number;
  }, []);
  const reReads = useRef(new Set<ReturnType<typeof setTimeout>>());
  const credited = useRef(new Set<number>());
  // Every update is a function of the latest state, kept here so that a live message's side
  // effects can be decided at once rather than whenever React runs the updater.
  const latest = useRef<TrackingState>(INITIAL_STATE);
  const setState = useCallback((next: TrackingState | ((s: TrackingState) => TrackingState)) => {
    const value = typeof next === 'function' ? next(latest.current) : next;
    if (value === latest.current) return;
    latest.current = value;
    setRenderedState(value);
  }, []);

  const refreshCaches = useCallback(() => {
    store.invalidateDateCache();
    store.fetchActivities(true).catch(() => undefined);
  }, [store]);

  const onMessage = useCallback(
    (message: LiveMessage) => {
      const result = applyLiveMessage(latest.current, message);
      setState(result.state);
      for (const entry of result.credit) {
        // A message delivered twice (a reconnect may repeat one) must not count its time twice.
        if (credited.current.has(entry.id)) continue;
        credited.current.add(entry.id);
        if (credited.current.size > CREDITED_ENTRIES_KEPT) {
          const [oldest] = credited.current;
          credited.current.delete(oldest as number);
        }
        const seconds = secondsToCredit(entry);
        if (seconds !== null) store.addTrackedTimeToActivity(entry.activity_id, seconds);
      }
      if (result.refresh) refreshCaches();
    },
    [store, refreshCaches, setState],
  );

  const channel = useLiveChannel({ onMessage, enabled: isAuthenticated }, channelEnvironment);

  useEffect(() => {
    setState((s) =>
      s.isWebSocketConnected === channel.isConnected
        ? s
        : { ...s, isWebSocketConnected: channel.isConnected },
    );
  }, [channel.isConnected, setState]);

  // Sign-in loads the running entry once; sign-out clears everything.
  useEffect(() => {
    const timers = reReads.current;
    for (const timer of timers) clearTimeout(timer);
    timers.clear();
    credited.current.clear();
    if (!isAuthenticated) {
      setState({ currentEntry: null, isLoading: false, error: null, isWebSocketConnected: false });
      return;
    }
    const current = sameSession();
    api.getCurrentTracking().then(
      (entry) => {
        if (current()) setState((s) => ({ ...s, currentEntry: entry, isLoading: false }));
      },
      () => {
        if (!current()) return;
        console.warn('TimeTracking: Failed to load current tracking (backend may not be running)');
        setState((s) => ({ ...s, currentEntry: null, isLoading: false, error: null }));
      },
    );
  }, [sessionKey, isAuthenticated, api, setState, sameSession]);

  const running = isAuthenticated && state.currentEntry?.is_active === true;
  useEffect(() => {
    if (!running) return;
    const current = sameSession();
    const timer = setInterval(() => {
      api.getCurrentTracking().then(
        (entry) => {
          if (!current()) return;
          setState((s) => (sameEntry(s.currentEntry, entry) ? s : { ...s, currentEntry: entry }));
        },
        () => undefined,
      );
    }, POLL_PERIOD_MS);
    return () => clearInterval(timer);
  }, [running, api, setState, sameSession]);

  useEffect(() => {
    if (!isAuthenticated) return;
    const onVisibility = () => {
      if (document.visibilityState !== 'visible') return;
      const current = sameSession();
      store
        .fetchTimeEntriesByDate(new Date().toISOString().slice(0, 10), true)
        .catch(() => undefined);
      api.getCurrentTracking().then(
        (entry) => {
          if (current()) setState((s) => ({ ...s, currentEntry: entry, error: null }));
        },
        () => undefined,
      );
    };
    document.addEventListener('visibilitychange', onVisibility);
    return () => document.removeEventListener('visibilitychange', onVisibility);
  }, [isAuthenticated, api, store, setState, sameSession]);

  const reRead = useCallback(() => {
    const current = sameSession();
    const timers = reReads.current;
    const timer = setTimeout(() => {
      timers.delete(timer);
      api.getCurrentTracking().then(
        (entry) => {
          if (current()) setState((s) => ({ ...s, currentEntry: entry }));
        },
        () => undefined,
      );
    }, RE_READ_DELAY_MS);
    timers.add(timer);
  }, [api, setState, sameSession]);

  /**
   * Runs a user operation: the failure text goes to `error`, a session expiry is swallowed.
   * `run` gets the session test and must write nothing once it fails.
   */
  const guarded = useCallback(
    async (
      fallback: string,
      run: (current: () => boolean) => Promise<void>,
      busy: boolean,
    ): Promise<void> => {
      const current = sameSession();
      if (busy) setState((s) => ({ ...s, isLoading: true, error: null }));
      try {
        await run(current);
      } catch (error) {
        if (!current()) return;
        if (isSessionExpiredError(error)) {
          if (busy) setState((s) => ({ ...s, isLoading: false }));
          return;
        }
        setState((s) => ({
          ...s,
          ...(busy ? { isLoading: false } : {}),
          error: messageOf(error, fallback),
        }));
        throw error;
      }
    },
    [setState, sameSession],
  );

  const startTracking = useCallback(
    (activityId: number) =>
      guarded(
        'Failed to start tracking',
        async (current) => {
          const entry = await api.startTracking(activityId);
          if (!current()) return;
          haptics.medium();
          setState((s) => ({ ...s, currentEntry: entry, isLoading: false }));
          reRead();
        },
        true,
      ),
    [api, guarded, reRead, setState],
  );

  const switchTracking = useCallback(
    (activityId: number) =>
      guarded(
        'Failed to switch tracking',
        async (current) => {
          const result = await api.switchTracking(activityId);
          if (!current()) return;
          haptics.medium();
          setState((s) => ({ ...s, currentEntry: result.new_entry, isLoading: false }));
          reRead();
        },
        true,
      ),
    [api, guarded, reRead, setState],
  );

  const stopTracking = useCallback(
    () =>
      guarded(
        'Failed to stop tracking',
        async (current) => {
          await api.stopTracking();
          if (!current()) return;
          haptics.success();
          setState((s) => ({ ...s, currentEntry: null, isLoading: false }));
        },
        true,
      ),
    [api, guarded, setState],
  );

  const deleteTimeEntry = useCallback(
    (entryId: number) =>
      guarded(
        'Failed to delete time entry',
        async (current) => {
          await api.deleteTimeEntry(entryId);
          if (!current()) return;
          setState((s) =>
            s.currentEntry?.id === entryId ? { ...s, currentEntry: null, error: null } : s,
          );
        },
        false,
      ),
    [api, guarded, setState],
  );

  const refreshCurrentTracking = useCallback(
    () =>
      guarded(
        'Failed to refresh tracking state',
        async (current) => {
          const entry = await api.getCurrentTracking();
          if (current()) setState((s) => ({ ...s, currentEntry: entry, error: null }));
        },
        false,
      ),
    [api, guarded, setState],
  );

  const clearError = useCallback(() => setState((s) => ({ ...s, error: null })), [setState]);
  const refreshNotification = useCallback(() => undefined, []);

  const value = useMemo<TimeTrackingContextValue>(
    () => ({
      ...state,
      startTracking,
      switchTracking,
      stopTracking,
      deleteTimeEntry,
      refreshCurrentTracking,
      clearError,
      refreshNotification,
    }),
    [
      state,
      startTracking,
      switchTracking,
      stopTracking,
      deleteTimeEntry,
      refreshCurrentTracking,
      clearError,
      refreshNotification,
    ],
  );

  return <TimeTrackingContext.Provider value={value}>{children}</TimeTrackingContext.Provider>;
}

export function useTimeTracking(): TimeTrackingContextValue {
  const value = useContext(TimeTrackingContext);
  if (!value) throw new Error('useTimeTracking must be used within a TimeTrackingProvider');
  return value;
}
