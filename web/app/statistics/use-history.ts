import { useEffect, useState } from 'react';

import { apiClient, isSessionExpiredError, type ApiClient } from '@/core/api-client';
import { getWeekStartDay } from '@/core/calendar';
import type { HistoryPeriodType, StatisticsHistory, StatisticsGroupBy } from '@/core/records';

import { sanitizeHistory } from './history-model';

export interface HistoryRequest {
  itemType: StatisticsGroupBy;
  itemId: number;
  periodType: HistoryPeriodType;
  offset: number;
  count: number;
}

export interface HistoryState {
  history: StatisticsHistory | null;
  loading: boolean;
  error: string | null;
}

/**
 * Loads the history of one item whenever the request changes. Only the answer to the latest
 * request is kept: an older one that arrives late (quick zooming or paging) is dropped.
 */
export function useHistory(
  request: HistoryRequest | null,
  api: Pick<ApiClient, 'getStatisticsHistory'> = apiClient,
): HistoryState {
  const [state, setState] = useState<HistoryState>({ history: null, loading: false, error: null });
  const itemType = request?.itemType;
  const itemId = request?.itemId;
  const periodType = request?.periodType;
  const offset = request?.offset ?? 0;
  const count = request?.count ?? 0;

  useEffect(() => {
    if (itemType === undefined || itemId === undefined || periodType === undefined) return;
    let current = true;
    setState((previous) => ({ ...previous, loading: true, error: null }));
    api
      .getStatisticsHistory({
        itemType,
        itemId,
        periodType,
        count,
        offset,
        weekStartDay: getWeekStartDay(),
      })
      .then((history) => {
        if (current) setState({ history: sanitizeHistory(history), loading: false, error: null });
      })
      .catch((error: unknown) => {
        if (!current) return;
        if (isSessionExpiredError(error)) {
          setState((previous) => ({ ...previous, loading: false }));
          return;
        }
        console.error('Error fetching history:', error);
        setState((previous) => ({
          ...previous,
          loading: false,
          error: 'Failed to load historical data',
        }));
      });
    return () => {
      current = false;
    };
  }, [api, itemType, itemId, periodType, offset, count]);

  return state;
}
