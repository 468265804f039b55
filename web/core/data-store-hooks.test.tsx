import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ApiError, SessionExpiredError, type ApiClient } from './api-client';
import { DataStore, useActivities, useAreas } from './data-store';
import type { Activity, Area } from './records';
import { makeToken } from './test-helpers';
import { setToastSink, type ToastVariant } from './toast-sink';
import { TokenStore } from './token-store';

function activity(id: number): Activity {
  return {
    id,
    name: `Activity ${id}`,
    icon: null,
    icon_color: null,
    parent_id: null,
    order: id,
    trackable: true,
    assignments: [],
    goal: null,
  };
}

function area(id: number): Area {
  return { id, name: `Area ${id}`, color: null };
}

function fakeApi() {
  return {
    listActivities: vi.fn(async () => [activity(1)]),
    listAreas: vi.fn(async () => [area(1), area(2)]),
    createActivity: vi.fn(async () => activity(2)),
    updateActivity: vi.fn(async () => activity(1)),
    deleteActivity: vi.fn(async () => undefined),
    reorderActivity: vi.fn(async () => ({ activities: [activity(1)], rebalanced: false })),
    createArea: vi.fn(async () => area(3)),
    updateArea: vi.fn(async () => area(1)),
    deleteArea: vi.fn(async () => undefined),
    reorderArea: vi.fn(async () => ({ areas: [area(2), area(1)], rebalanced: false })),
  };
}

let api: ReturnType<typeof fakeApi>;
let store: DataStore;
let toasts: [string, ToastVariant][];

beforeEach(() => {
  localStorage.clear();
  TokenStore.setTokens(makeToken({ exp: 9_999_999_999 }), 'refresh');
  api = fakeApi();
  store = new DataStore(api as unknown as ApiClient);
  toasts = [];
  setToastSink((message, variant) => toasts.push([message, variant]));
});

afterEach(() => {
  setToastSink(null);
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('first load', () => {
  it('asks once when two screens mount together', async () => {
    const first = renderHook(() => useActivities(store));
    const second = renderHook(() => useActivities(store));
    await waitFor(() => expect(second.result.current.activities).toHaveLength(1));
    expect(first.result.current.activities).toEqual([activity(1)]);
    expect(api.listActivities).toHaveBeenCalledTimes(1);
  });

  it.each<[string, unknown, [string, ToastVariant][]]>([
    ['shows the error message', new ApiError('Server is down', 503), [['Server is down', 'error']]],
    ['falls back to a fixed text', new Error(''), [['Failed to load activities', 'error']]],
    ['stays silent when the session ended', new SessionExpiredError(), []],
  ])('activities: %s', async (_case, failure, expected) => {
    api.listActivities.mockRejectedValueOnce(failure);
    const { result } = renderHook(() => useActivities(store));
    await waitFor(() => expect(result.current.loadingActivities).toBe(false));
    await waitFor(() => expect(toasts).toEqual(expected));
  });

  it('areas: shows "Failed to load areas" without a message', async () => {
    api.listAreas.mockRejectedValueOnce(new Error(''));
    renderHook(() => useAreas(store));
    await waitFor(() => expect(toasts).toEqual([['Failed to load areas', 'error']]));
  });
});

describe('change toasts', () => {
  type Hooks = ReturnType<typeof useActivities> & ReturnType<typeof useAreas>;
  function renderBoth() {
    return renderHook(() => ({ ...useActivities(store), ...useAreas(store) }) as Hooks);
  }

  it.each<[string, (h: Hooks) => Promise<unknown>, keyof typeof api, [string, ToastVariant][]]>([
    [
      'addActivity',
      (h) => h.addActivity(activity(2)),
      'createActivity',
      [['Activity created', 'success']],
    ],
    [
      'updateActivity',
      (h) => h.updateActivity(1, { name: 'x' }),
      'updateActivity',
      [['Activity updated', 'success']],
    ],
    [
      'deleteActivity',
      (h) => h.deleteActivity(1),
      'deleteActivity',
      [['Activity deleted', 'success']],
    ],
    [
      'reorderActivity without rebalancing',
      (h) => h.reorderActivity(1, null, 0),
      'reorderActivity',
      [],
    ],
    [
      'addArea',
      (h) => h.addArea({ name: 'A', color: null }),
      'createArea',
      [['Area created', 'success']],
    ],
    [
      'updateArea',
      (h) => h.updateArea(1, { name: 'A' }),
      'updateArea',
      [['Area updated', 'success']],
    ],
    ['deleteArea', (h) => h.deleteArea(1), 'deleteArea', [['Area deleted', 'success']]],
    ['reorderArea', (h) => h.reorderArea(2, 0), 'reorderArea', []],
  ])('%s succeeds', async (_case, run, call, expected) => {
    const { result } = renderBoth();
    await waitFor(() => expect(result.current.areas).toHaveLength(2));
    toasts.length = 0;
    await act(() => run(result.current));
    expect(api[call]).toHaveBeenCalledTimes(1);
    expect(toasts).toEqual(expected);
  });

  it('announces a rebalanced activity reorder', async () => {
    api.reorderActivity.mockResolvedValueOnce({ activities: [activity(1)], rebalanced: true });
    const { result } = renderBoth();
    await act(() => result.current.reorderActivity(1, null, 0));
    expect(toasts).toEqual([['Activity reordered (rebalanced)', 'success']]);
  });

  const fieldError = new ApiError('Name is required.', 400, { name: ['Name is required.'] });
  const plain = new Error('');
  const hasEntries = new ApiError('Activity has entries', 400, { time_entry_count: 3 });

  it.each<[string, (h: Hooks) => Promise<unknown>, keyof typeof api, unknown, string[]]>([
    [
      'addActivity with field errors',
      (h) => h.addActivity(activity(2)),
      'createActivity',
      fieldError,
      [],
    ],
    [
      'addActivity',
      (h) => h.addActivity(activity(2)),
      'createActivity',
      plain,
      ['Failed to create activity'],
    ],
    [
      'updateActivity with field errors',
      (h) => h.updateActivity(1, {}),
      'updateActivity',
      fieldError,
      [],
    ],
    [
      'updateActivity',
      (h) => h.updateActivity(1, {}),
      'updateActivity',
      plain,
      ['Failed to update activity'],
    ],
    ['deleteActivity with entries', (h) => h.deleteActivity(1), 'deleteActivity', hasEntries, []],
    [
      'deleteActivity',
      (h) => h.deleteActivity(1),
      'deleteActivity',
      new ApiError('Not found.', 404),
      ['Not found.'],
    ],
    [
      'reorderActivity',
      (h) => h.reorderActivity(1, null, 0),
      'reorderActivity',
      plain,
      ['Failed to reorder activity'],
    ],
    [
      'addArea with field errors',
      (h) => h.addArea({ name: '', color: null }),
      'createArea',
      fieldError,
      [],
    ],
    [
      'addArea',
      (h) => h.addArea({ name: '', color: null }),
      'createArea',
      plain,
      ['Failed to create area'],
    ],
    ['updateArea', (h) => h.updateArea(1, {}), 'updateArea', plain, ['Failed to update area']],
    ['deleteArea', (h) => h.deleteArea(1), 'deleteArea', new ApiError('In use', 400), []],
    ['reorderArea', (h) => h.reorderArea(2, 0), 'reorderArea', plain, ['Failed to reorder area']],
    [
      'a change after the session ended',
      (h) => h.addArea({ name: 'A', color: null }),
      'createArea',
      new SessionExpiredError(),
      [],
    ],
  ])('%s fails', async (_case, run, call, failure, expected) => {
    const { result } = renderBoth();
    await waitFor(() => expect(result.current.areas).toHaveLength(2));
    toasts.length = 0;
    api[call].mockRejectedValueOnce(failure as never);
    await act(() => expect(run(result.current)).rejects.toBe(failure));
    expect(toasts).toEqual(expected.map((message) => [message, 'error']));
  });

  it('puts the old area order back when a reorder fails', async () => {
    const { result } = renderBoth();
    await waitFor(() => expect(result.current.areas).toHaveLength(2));
    api.reorderArea.mockRejectedValueOnce(new ApiError('Conflict', 409));
    await act(() => expect(result.current.reorderArea(2, 0)).rejects.toThrow('Conflict'));
    expect(result.current.areas.map((a) => a.id)).toEqual([1, 2]);
    expect(toasts).toEqual([['Conflict', 'error']]);
  });
});

describe('refetching activities', () => {
  function showPage() {
    act(() => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
  }

  it('refetches when the page is shown again more than five seconds after the last load', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const fetch = vi.spyOn(store, 'fetchActivities');
    const { result } = renderHook(() => useActivities(store));
    await waitFor(() => expect(result.current.activities).toHaveLength(1));
    expect(fetch).toHaveBeenCalledTimes(1);

    vi.advanceTimersByTime(4_000);
    showPage();
    expect(fetch).toHaveBeenCalledTimes(1);

    vi.advanceTimersByTime(2_000);
    showPage();
    expect(fetch).toHaveBeenCalledTimes(2);
    // Not forced: the five-minute window still decides, so the service is not asked again.
    expect(fetch).toHaveBeenLastCalledWith(false);
    await waitFor(() => expect(result.current.isSyncing).toBe(false));
    expect(api.listActivities).toHaveBeenCalledTimes(1);
  });

  it('does nothing while signed out', async () => {
    TokenStore.clearTokens();
    const { result } = renderHook(() => useActivities(store));
    await act(() => result.current.refetchActivities(false, true));
    expect(api.listActivities).not.toHaveBeenCalled();
  });

  it('marks a visible refetch as syncing and only logs its failure', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { result } = renderHook(() => useActivities(store));
    await waitFor(() => expect(result.current.activities).toHaveLength(1));
    let release: () => void = () => undefined;
    api.listActivities.mockReturnValueOnce(
      new Promise((_resolve, reject) => {
        release = () => reject(new Error('offline'));
      }),
    );
    let refetch: Promise<void> = Promise.resolve();
    act(() => {
      refetch = result.current.refetchActivities(false, true);
    });
    expect(result.current.isSyncing).toBe(true);
    await act(async () => {
      release();
      await refetch;
    });
    expect(result.current.isSyncing).toBe(false);
    expect(log).toHaveBeenCalledWith('Failed to refetch activities:', 'offline');
    expect(toasts).toEqual([]);
  });
});
