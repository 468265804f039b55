import { useEffect, useState } from 'react';

import { apiClient, isSessionExpiredError, type ApiClient } from '@/core/api-client';
import { getWeekStartDay } from '@/core/calendar';
import { dataStore, useDataStore, type DataStore } from '@/core/data-store';
import type { DayKey, PlanItem } from '@/core/records';

import type { PlanKind } from './plan-model';

export interface PlanState {
  /** The rows of the day key last answered; while another loads they stay, marked stale. */
  items: PlanItem[] | null;
  stale: boolean;
  loading: boolean;
  error: string | null;
}

type PlanApi = Pick<ApiClient, 'getActivitiesByWeek' | 'getActivitiesByMonth'>;

/**
 * The plan of the period holding `day`. The daily plan comes from the store's cache (and is asked
 * again when that entry goes stale); the weekly and monthly plans are asked from the service for
 * every new day key. Only the answer to the latest request is kept, so quick stepping never shows
 * another period's plan.
 */
export function usePlan(
  kind: PlanKind,
  day: DayKey,
  api: PlanApi = apiClient,
  store: DataStore = dataStore,
): PlanState {
  const [answer, setAnswer] = useState<{ day: DayKey; items: PlanItem[] } | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const storeStamp = useDataStore(
    (s) => (kind === 'daily' ? s.dateDataFetchedAt[`date-${day}`] : undefined),
    store,
  );

  useEffect(() => {
    let current = true;
    setError(null);
    setLoading(true);
    const request =
      kind === 'daily'
        ? store.fetchActivitiesByDate(day)
        : kind === 'weekly'
          ? api.getActivitiesByWeek(day, getWeekStartDay())
          : api.getActivitiesByMonth(day);
    request
      .then((items) => {
        if (!current) return;
        setAnswer({ day, items: Array.isArray(items) ? items : [] });
        setLoading(false);
      })
      .catch((failure: unknown) => {
        if (!current) return;
        setLoading(false);
        if (isSessionExpiredError(failure)) return;
        console.error('Error fetching activities:', failure);
        setError('Failed to load activities');
      });
    return () => {
      current = false;
    };
  }, [api, store, kind, day, storeStamp]);

  return {
    items: answer?.items ?? null,
    stale: answer !== null && answer.day !== day,
    loading,
    error,
  };
}
