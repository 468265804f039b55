import { useCallback, useEffect, useRef, useState } from 'react';

import { sharedClockNow } from '@/components/time-tracking/shared-clock';
import { isSessionExpiredError } from '@/core/api-client';
import { useAuth } from '@/core/auth-provider';
import { dataStore, useDataStore, type DataStore } from '@/core/data-store';
import { useLiveChannel, type LiveMessage } from '@/core/live-channel';
import type { DayKey, TimeEntry } from '@/core/records';

import { applyTimelineMessage, orderEntries } from './live-entries';
import { dayBounds } from './timeline-model';

export interface DayEntries {
  entries: readonly TimeEntry[];
  /** The day has been shown at least once. */
  loaded: boolean;
  /** The first load failed: the text to show beside "Try again". */
  error: string | null;
  retry: () => void;
  /** Applies a correction the service confirmed to the latest list, if `forDay` is still shown. */
  update: (forDay: DayKey, change: (entries: readonly TimeEntry[]) => readonly TimeEntry[]) => void;
}

const EMPTY: readonly TimeEntry[] = [];

function messageOf(error: unknown): string {
  return error instanceof Error && error.message ? error.message : 'Something went wrong.';
}

/**
 * The raw entries of one day: from `DataStore` (reloaded whenever the store forgets having
 * loaded the day, which every live message causes), from the view's own live connection, and
 * from its own confirmed corrections. A list for another day never reaches this one.
 */
export function useDayEntries(day: DayKey, store: DataStore = dataStore): DayEntries {
  const { isAuthenticated } = useAuth();
  const stored = useDataStore((s) => s.timeEntriesByDate[day], store);
  const fetchedAt = useDataStore((s) => s.timeEntriesFetchedAt[day], store);
  const [state, setState] = useState<{
    day: DayKey;
    /** The store's list last taken in, so a new one is taken in once. */
    stored: readonly TimeEntry[] | undefined;
    entries: readonly TimeEntry[];
    loaded: boolean;
    error: string | null;
  }>(() => ({
    day,
    stored,
    entries: stored ? orderEntries(stored) : EMPTY,
    loaded: stored !== undefined,
    error: null,
  }));
  const dayRef = useRef(day);
  dayRef.current = day;

  // A new day starts from what the store holds for it, never from the previous day's list.
  // Whenever the store holds a (new) list for the day, it is the latest word of the service.
  // Both are taken in while drawing, so the answer is drawn in the same pass that brings it,
  // not in a second one after an effect.
  if (state.day !== day) {
    setState({
      day,
      stored,
      entries: stored ? orderEntries(stored) : EMPTY,
      loaded: stored !== undefined,
      error: null,
    });
  } else if (stored !== state.stored && stored !== undefined) {
    setState({ ...state, stored, entries: orderEntries(stored), loaded: true, error: null });
  }

  useEffect(() => {
    if (!isAuthenticated || fetchedAt !== undefined) return;
    let current = true;
    store.fetchTimeEntriesByDate(day).catch((error: unknown) => {
      if (!current || isSessionExpiredError(error)) return;
      console.error('Error fetching time entries:', error);
      setState((s) => (s.day === day && !s.loaded ? { ...s, error: messageOf(error) } : s));
    });
    return () => {
      current = false;
    };
  }, [day, fetchedAt, isAuthenticated, store]);

  useEffect(() => {
    if (!isAuthenticated) return;
    const onVisible = () => {
      if (document.visibilityState !== 'visible') return;
      store.fetchTimeEntriesByDate(dayRef.current, true).catch((error: unknown) => {
        if (!isSessionExpiredError(error)) console.error('Error refreshing time entries:', error);
      });
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => document.removeEventListener('visibilitychange', onVisible);
  }, [isAuthenticated, store]);

  const onMessage = useCallback((message: LiveMessage) => {
    const bounds = dayBounds(dayRef.current);
    if (!bounds) return;
    const now = sharedClockNow();
    setState((s) => {
      const entries = applyTimelineMessage(s.entries, message, bounds, now);
      return entries === s.entries ? s : { ...s, entries };
    });
  }, []);
  useLiveChannel({ onMessage, enabled: isAuthenticated });

  const update = useCallback(
    (forDay: DayKey, change: (entries: readonly TimeEntry[]) => readonly TimeEntry[]) => {
      setState((s) => (s.day === forDay ? { ...s, entries: change(s.entries) } : s));
    },
    [],
  );

  const retry = useCallback(() => {
    setState((s) => ({ ...s, error: null }));
    store.fetchTimeEntriesByDate(dayRef.current, true).catch((error: unknown) => {
      if (isSessionExpiredError(error)) return;
      console.error('Error fetching time entries:', error);
      const failedDay = dayRef.current;
      setState((s) => (s.day === failedDay && !s.loaded ? { ...s, error: messageOf(error) } : s));
    });
  }, [store]);

  const current =
    state.day === day ? state : { entries: stored ?? EMPTY, loaded: false, error: null };
  return { entries: current.entries, loaded: current.loaded, error: current.error, retry, update };
}
