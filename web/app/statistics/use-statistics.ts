import { useEffect, useMemo, useState } from 'react';

import { getWeekStartDay } from '@/core/calendar';
import { dataStore, statisticsKey, useDataStore, type DataStore } from '@/core/data-store';
import type { StatisticsQuery, StatisticsResult } from '@/core/records';

import { sanitizeResult } from './statistics-model';

export interface StatisticsView {
  /** The current request's answer, or while it loads the last one shown (`stale` then). */
  result: StatisticsResult | null;
  stale: boolean;
  loading: boolean;
  error: string | null;
}

/**
 * The statistics of `query` from the store's cache, asking the store again whenever the request
 * changes or its cache entry is refreshed or dropped. What is drawn always belongs to the current
 * request, except that while it loads the previous answer stays on screen, marked stale.
 */
export function useStatistics(
  query: StatisticsQuery | null,
  store: DataStore = dataStore,
): StatisticsView {
  const key = query ? statisticsKey(query) : null;
  const cached = useDataStore((s) => (key ? (s.statisticsCache[key] ?? null) : null), store);
  const fetchedAt = useDataStore((s) => (key ? s.statisticsFetchedAt[key] : undefined), store);
  const loading = useDataStore((s) => (key ? s.isLoadingStatistics[key] === true : false), store);
  const [failedKey, setFailedKey] = useState<string | null>(null);
  const [shown, setShown] = useState<StatisticsResult | null>(null);
  // `query` is rebuilt on every render; the key says everything it holds.
  const request = useMemo(() => query, [key]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    if (!request || key === null) return;
    let current = true;
    setFailedKey(null);
    store
      .fetchStatistics({ ...request, weekStartDay: request.weekStartDay ?? getWeekStartDay() })
      .catch((error: unknown) => {
        console.error('Error fetching statistics:', error);
        if (current) setFailedKey(key);
      });
    return () => {
      current = false;
    };
  }, [store, request, key, fetchedAt]);

  const clean = useMemo(() => (cached ? sanitizeResult(cached) : null), [cached]);
  if (clean && shown !== clean) setShown(clean);

  const error = key !== null && failedKey === key && !loading ? 'Failed to load statistics' : null;
  if (clean) return { result: clean, stale: false, loading, error };
  return { result: loading ? shown : null, stale: loading && shown !== null, loading, error };
}
