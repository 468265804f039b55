import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ApiError, SessionExpiredError, type ApiClient } from './api-client';
import { DataStore, FRESHNESS_WINDOW_MS, statisticsKey, type DataState } from './data-store';
import type { Activity, Area, StatisticsQuery } from './records';
import { deferred } from './test-helpers';
import { TokenStore } from './token-store';

function activity(id: number, extra: Partial<Activity> = {}): Activity {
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
    ...extra,
  };
}

function area(id: number): Area {
  return { id, name: `Area ${id}`, color: null };
}

const WEEK_QUERY: StatisticsQuery = { groupBy: 'activity', periodType: 'week', date: '2025-03-10' };

/** A stand-in for the service with every operation the store uses. */
function fakeApi() {
  return {
    listActivities: vi.fn(async () => [activity(1), activity(2)]),
    listAreas: vi.fn(async () => [area(1), area(2), area(3)]),
    getTilePositions: vi.fn(async () => []),
    getActivitiesByDate: vi.fn(async () => [activity(1)]),
    getActivitiesByWeek: vi.fn(async () => [activity(1)]),
    getActivitiesByMonth: vi.fn(async () => [activity(1)]),
    getTimeEntriesByDate: vi.fn(async () => []),
    getStatistics: vi.fn(async () => ({
      period: { start: '2025-03-10', end: '2025-03-16', label: 'This week' },
      total_minutes: 0,
      items: [],
    })),
    createActivity: vi.fn(async () => activity(3)),
    updateActivity: vi.fn(async (id: number) =>
      activity(id, { name: 'Renamed', extra: 1 } as never),
    ),
    deleteActivity: vi.fn(async () => undefined),
    reorderActivity: vi.fn(async () => ({
      activities: [activity(2), activity(1)],
      rebalanced: true,
    })),
    createArea: vi.fn(async () => area(4)),
    updateArea: vi.fn(async (id: number) => ({ ...area(id), name: 'Renamed' })),
    deleteArea: vi.fn(async () => undefined),
    reorderArea: vi.fn(async () => ({ areas: [area(3), area(1), area(2)], rebalanced: false })),
    saveTilePositions: vi.fn(async (positions: unknown[]) => positions),
  };
}

type FakeApi = ReturnType<typeof fakeApi>;

let api: FakeApi;
let now: number;
let store: DataStore;

beforeEach(() => {
  localStorage.clear();
  TokenStore.setTokens('access', 'refresh');
  api = fakeApi();
  now = 1_000_000;
  store = new DataStore(api as unknown as ApiClient, () => now);
});

afterEach(() => {
  vi.restoreAllMocks();
});

// Every load follows the same rules; each row names a load, the service call behind it and
// where its answer lands.
const LOADS: [string, (force?: boolean) => Promise<unknown>, keyof FakeApi][] = [
  ['activities', (force) => store.fetchActivities(force), 'listActivities'],
  ['areas', (force) => store.fetchAreas(force), 'listAreas'],
  ['tile positions', (force) => store.fetchTilePositions(force), 'getTilePositions'],
  [
    'the day plan',
    (force) => store.fetchActivitiesByDate('2025-03-10', force),
    'getActivitiesByDate',
  ],
  [
    'the week plan',
    (force) => store.fetchActivitiesByWeek('2025-03-10', force),
    'getActivitiesByWeek',
  ],
  [
    'the month plan',
    (force) => store.fetchActivitiesByMonth('2025-03-10', force),
    'getActivitiesByMonth',
  ],
  [
    'time entries',
    (force) => store.fetchTimeEntriesByDate('2025-03-10', force),
    'getTimeEntriesByDate',
  ],
  ['statistics', (force) => store.fetchStatistics(WEEK_QUERY, force), 'getStatistics'],
];

describe.each(LOADS)('loading %s', (_name, load, call) => {
  it('serves a fresh answer from the cache and asks again after five minutes or when forced', async () => {
    const first = await load();
    expect(await load()).toEqual(first);
    expect(api[call]).toHaveBeenCalledTimes(1);

    now += FRESHNESS_WINDOW_MS - 1;
    await load();
    expect(api[call]).toHaveBeenCalledTimes(1);

    now += 1;
    await load();
    expect(api[call]).toHaveBeenCalledTimes(2);

    await load(true);
    expect(api[call]).toHaveBeenCalledTimes(3);
  });

  it('sends nothing while signed out', async () => {
    TokenStore.clearTokens();
    await load();
    expect(api[call]).not.toHaveBeenCalled();
  });

  it('answers a second caller from the cache while a load is in flight', async () => {
    const answer = deferred<never>();
    api[call].mockReturnValueOnce(answer.promise);
    const first = load();
    const second = await load();
    expect(second === null || (Array.isArray(second) && second.length === 0)).toBe(true);
    expect(api[call]).toHaveBeenCalledTimes(1);
    answer.reject(new Error('gone'));
    await expect(first).rejects.toThrow('gone');
  });

  it('sends a forced load at once and lets the older answer go when the two cross', async () => {
    const older = deferred<never>();
    api[call].mockReturnValueOnce(older.promise);
    const first = load();
    const forced = load(true);
    expect(api[call]).toHaveBeenCalledTimes(2);
    const fresh = await forced;
    // The older request fails late; its caller gets the newer answer instead of the failure.
    older.reject(new Error('late'));
    await expect(first).resolves.toEqual(fresh);
  });

  it('swallows an expired session and throws anything else after clearing the flag', async () => {
    api[call].mockRejectedValueOnce(new SessionExpiredError());
    const swallowed = await load();
    expect(swallowed === null || (Array.isArray(swallowed) && swallowed.length === 0)).toBe(true);

    api[call].mockRejectedValueOnce(new ApiError('Server is down', 503));
    await expect(load()).rejects.toThrow('Server is down');
    const flags = store.getState();
    expect([
      flags.isLoadingActivities,
      flags.isLoadingAreas,
      flags.isLoadingTilePositions,
      ...Object.values(flags.isLoadingDateData),
      ...Object.values(flags.isLoadingTimeEntries),
      ...Object.values(flags.isLoadingStatistics),
    ]).not.toContain(true);
  });
});

describe('load rules per kind', () => {
  it('reloads a cached empty activity list on every read, but not an empty tile grid', async () => {
    api.listActivities.mockResolvedValue([]);
    await store.fetchActivities();
    await store.fetchActivities();
    expect(api.listActivities).toHaveBeenCalledTimes(2);

    await store.fetchTilePositions();
    await store.fetchTilePositions();
    expect(api.getTilePositions).toHaveBeenCalledTimes(1);
  });

  it('records the load time of activities and areas as the last sync', async () => {
    await store.fetchActivities();
    expect(store.getState().lastSyncAt).toBe(now);
    now += 10;
    await store.fetchAreas();
    expect(store.getState()).toMatchObject({ areasFetchedAt: now, lastSyncAt: now });
  });

  it('asks for the week plan with the locale week start', async () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    await store.fetchActivitiesByWeek('2025-03-10');
    expect(api.getActivitiesByWeek).toHaveBeenCalledWith('2025-03-10', 0);
  });

  it('keys statistics by their period and never sends an incomplete custom range', async () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('de-DE');
    const custom: StatisticsQuery = {
      groupBy: 'area',
      periodType: 'custom',
      startDate: '2025-03-01',
      endDate: '2025-03-31',
    };
    expect(statisticsKey(WEEK_QUERY)).toBe('activity-week-2025-03-10--');
    expect(statisticsKey(custom)).toBe('area-custom--2025-03-01-2025-03-31');

    await expect(store.fetchStatistics({ ...custom, endDate: undefined })).resolves.toBeNull();
    expect(api.getStatistics).not.toHaveBeenCalled();

    await store.fetchStatistics(custom);
    expect(api.getStatistics).toHaveBeenCalledWith({ ...custom, weekStartDay: 1 });
    expect(Object.keys(store.getState().statisticsCache)).toEqual([statisticsKey(custom)]);
  });

  it('drops an answer that arrives after the cache was cleared by a sign-out', async () => {
    const answer = deferred<Activity[]>();
    api.listActivities.mockReturnValueOnce(answer.promise);
    const load = store.fetchActivities();
    store.clearCache();
    answer.resolve([activity(99)]);
    await load;
    expect(store.getState().activities).toEqual([]);
    expect(store.getState().activitiesFetchedAt).toBeNull();
  });
});

describe('answers that cross a change', () => {
  it('a rename during the activity load survives the older answer, which is asked again', async () => {
    await store.fetchActivities();
    now += FRESHNESS_WINDOW_MS;
    const older = deferred<Activity[]>();
    api.listActivities.mockReturnValueOnce(older.promise);
    api.listActivities.mockResolvedValueOnce([activity(1, { name: 'Renamed' }), activity(2)]);
    const load = store.fetchActivities();
    await store.updateActivity(1, { name: 'Renamed' });
    older.resolve([activity(1), activity(2)]);
    await load;
    expect(store.getState().activities.map((a) => a.name)).toEqual(['Renamed', 'Activity 2']);
    expect(api.listActivities).toHaveBeenCalledTimes(3);
    expect(store.getState().isLoadingActivities).toBe(false);
  });

  it('an invalidation during a load makes the next forced read ask the service', async () => {
    const older = deferred<never[]>();
    api.getTimeEntriesByDate.mockReturnValueOnce(older.promise);
    const first = store.fetchTimeEntriesByDate('2025-03-10');
    store.invalidateDateCache();
    const fresh = [{ id: 9 }] as never[];
    api.getTimeEntriesByDate.mockResolvedValueOnce(fresh);
    await expect(store.fetchTimeEntriesByDate('2025-03-10', true)).resolves.toBe(fresh);
    older.resolve([]);
    await expect(first).resolves.toBe(fresh);
    expect(store.getState().timeEntriesByDate['2025-03-10']).toBe(fresh);
    expect(api.getTimeEntriesByDate).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['in the order they were sent', [0, 1]],
    ['in reverse order', [1, 0]],
  ])('answers of a plain and a forced load arriving %s leave the newer one', async (_c, order) => {
    const answers = [
      { reply: deferred<Activity[]>(), list: [activity(1, { name: 'Old' })] },
      { reply: deferred<Activity[]>(), list: [activity(1, { name: 'New' })] },
    ];
    for (const { reply } of answers) api.listActivities.mockReturnValueOnce(reply.promise);
    const loads = [store.fetchActivities(), store.fetchActivities(true)];
    for (const index of order) answers[index]?.reply.resolve(answers[index].list);
    await Promise.all(loads);
    expect(store.getState().activities[0]?.name).toBe('New');
    expect(store.getState().isLoadingActivities).toBe(false);
  });

  it('a tracked-time credit during a load is not undone by the answer sent before it', async () => {
    store.setActivities([activity(1, { todayTrackedTime: { hours: 0, minutes: 1, seconds: 0 } })]);
    const older = deferred<Activity[]>();
    api.listActivities.mockReturnValueOnce(older.promise);
    api.listActivities.mockResolvedValueOnce([
      activity(1, { todayTrackedTime: { hours: 0, minutes: 2, seconds: 0 } }),
    ]);
    const load = store.fetchActivities(true);
    store.addTrackedTimeToActivity(1, 60);
    older.resolve([activity(1, { todayTrackedTime: { hours: 0, minutes: 1, seconds: 0 } })]);
    await load;
    expect(store.getState().activities[0]?.todayTrackedTime?.minutes).toBe(2);
  });
});

describe('saving tile positions', () => {
  const cell = (activityId: number, col: number) => ({ activityId, col, row: 0 });

  it.each([
    ['in order', [0, 1]],
    ['in reverse order', [1, 0]],
  ])('two quick saves answered %s: sent in order, the newer stays', async (_c, order) => {
    const answers = [
      { reply: deferred<never>(), list: [cell(1, 1)] },
      { reply: deferred<never>(), list: [cell(1, 2)] },
    ];
    for (const { reply } of answers) api.saveTilePositions.mockReturnValueOnce(reply.promise);
    const saves = answers.map(({ list }) => store.saveTilePositions(list));
    await Promise.resolve();
    // The second save waits for the first, so the service stores the newer list last.
    expect(api.saveTilePositions).toHaveBeenCalledTimes(1);
    const seen: unknown[] = [];
    const unsubscribe = store.subscribe(() => seen.push(store.getState().tilePositions));
    for (const index of order) answers[index]?.reply.resolve(answers[index].list as never);
    await Promise.all(saves);
    unsubscribe();
    expect(api.saveTilePositions).toHaveBeenCalledTimes(2);
    expect(store.getState().tilePositions).toEqual([cell(1, 2)]);
    expect(seen).toEqual([[cell(1, 2)]]);
  });

  it('a failed newest save brings back the last arrangement the service confirmed', async () => {
    await store.saveTilePositions([cell(1, 0)]);
    api.saveTilePositions
      .mockResolvedValueOnce([cell(1, 1)])
      .mockRejectedValueOnce(new ApiError('Server is down', 503));
    const saves = [store.saveTilePositions([cell(1, 1)]), store.saveTilePositions([cell(1, 2)])];
    await expect(saves[0]).resolves.toEqual([cell(1, 1)]);
    await expect(saves[1]).rejects.toThrow('Server is down');
    expect(store.getState().tilePositions).toEqual([cell(1, 1)]);
  });

  it('a load sent before a save does not overwrite the saved grid', async () => {
    const older = deferred<never>();
    api.getTilePositions.mockReturnValueOnce(older.promise);
    const load = store.fetchTilePositions();
    await store.saveTilePositions([cell(1, 3)]);
    older.resolve([cell(1, 0)] as never);
    await load;
    expect(store.getState().tilePositions).toEqual([cell(1, 3)]);
  });
});

/** Fills every cache so that the invalidations below have something to remove. */
async function fillEverything(): Promise<void> {
  await Promise.all([
    store.fetchActivities(),
    store.fetchAreas(),
    store.fetchActivitiesByDate('2025-03-10'),
    store.fetchActivitiesByWeek('2025-03-10'),
    store.fetchActivitiesByMonth('2025-03-10'),
    store.fetchTimeEntriesByDate('2025-03-10'),
    store.fetchStatistics(WEEK_QUERY),
  ]);
}

function cachedKinds(state: DataState) {
  return {
    plans: Object.keys(state.activitiesByDate).length + Object.keys(state.activitiesByWeek).length,
    planTimes: Object.keys(state.dateDataFetchedAt).length,
    entries: Object.keys(state.timeEntriesByDate).length,
    entryTimes: Object.keys(state.timeEntriesFetchedAt).length,
    statistics: Object.keys(state.statisticsCache).length,
    statisticsTimes: Object.keys(state.statisticsFetchedAt).length,
  };
}

describe('changes', () => {
  it.each<[string, () => Promise<unknown>, ReturnType<typeof cachedKinds>]>([
    [
      'adding an activity drops only the plans',
      () => store.addActivity(activity(3)),
      { plans: 0, planTimes: 0, entries: 1, entryTimes: 1, statistics: 1, statisticsTimes: 1 },
    ],
    [
      'updating an activity drops only the plans',
      () => store.updateActivity(2, { name: 'Renamed' }),
      { plans: 0, planTimes: 0, entries: 1, entryTimes: 1, statistics: 1, statisticsTimes: 1 },
    ],
    [
      'deleting an activity also drops entries and statistics',
      () => store.deleteActivity(2),
      { plans: 0, planTimes: 0, entries: 0, entryTimes: 0, statistics: 0, statisticsTimes: 0 },
    ],
  ])('%s', async (_case, change, expected) => {
    await fillEverything();
    await change();
    expect(cachedKinds(store.getState())).toEqual(expected);
  });

  it('applies activity changes in place, keeping what the service sent', async () => {
    await store.fetchActivities();
    await store.addActivity(activity(3));
    await store.updateActivity(1, { name: 'Renamed' });
    expect(store.getState().activities.map((a) => [a.id, a.name])).toEqual([
      [1, 'Renamed'],
      [2, 'Activity 2'],
      [3, 'Activity 3'],
    ]);
    expect(store.getState().activities[0]).toHaveProperty('extra', 1);
    await store.deleteActivity(2, true);
    expect(api.deleteActivity).toHaveBeenCalledWith(2, true);
    expect(store.getState().activities.map((a) => a.id)).toEqual([1, 3]);
    const result = await store.reorderActivity(1, null, 1);
    expect(result.rebalanced).toBe(true);
    expect(store.getState().activities.map((a) => a.id)).toEqual([2, 1]);
  });

  it('leaves the cache alone when the service refuses a change', async () => {
    await fillEverything();
    const before = store.getState();
    api.deleteActivity.mockRejectedValueOnce(
      new ApiError('Has entries', 400, { time_entry_count: 3 }),
    );
    await expect(store.deleteActivity(1)).rejects.toThrow('Has entries');
    expect(store.getState()).toBe(before);
  });

  it('applies area changes after the service confirmed them', async () => {
    await store.fetchAreas();
    await store.addArea({ name: 'Area 4', color: '#000000' });
    await store.updateArea(2, { name: 'Renamed' });
    await store.deleteArea(1);
    expect(api.deleteArea).toHaveBeenCalledWith(1);
    expect(store.getState().areas.map((a) => [a.id, a.name])).toEqual([
      [2, 'Renamed'],
      [3, 'Area 3'],
      [4, 'Area 4'],
    ]);
  });

  it('moves an area at once and takes the confirmed order from the service', async () => {
    await store.fetchAreas();
    const answer = deferred<{ areas: Area[]; rebalanced: boolean }>();
    api.reorderArea.mockReturnValueOnce(answer.promise);
    const reorder = store.reorderArea(3, 0);
    expect(store.getState().areas.map((a) => a.id)).toEqual([3, 1, 2]);
    answer.resolve({ areas: [area(3), area(1), area(2)], rebalanced: true });
    await expect(reorder).resolves.toMatchObject({ rebalanced: true });
  });

  it.each([
    ['puts the old order back and rethrows on failure', new ApiError('Nope', 500), 'throws'],
    [
      'puts the old order back and yields it when the session ended',
      new SessionExpiredError(),
      'yields',
    ],
  ])('%s', async (_case, failure, outcome) => {
    await store.fetchAreas();
    api.reorderArea.mockRejectedValueOnce(failure);
    const result = store.reorderArea(1, 2);
    if (outcome === 'throws') await expect(result).rejects.toBe(failure);
    else
      await expect(result).resolves.toEqual({
        areas: [area(1), area(2), area(3)],
        rebalanced: false,
      });
    expect(store.getState().areas.map((a) => a.id)).toEqual([1, 2, 3]);
  });

  describe('quick area reorders', () => {
    type Answer = ReturnType<typeof deferred<{ areas: Area[]; rebalanced: boolean }>>;
    const ids = () => store.getState().areas.map((a) => a.id);
    const answers: Answer[] = [];
    const ordered = (...order: number[]) => ({ areas: order.map(area), rebalanced: false });
    /** Lets queued sends go out. */
    const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

    beforeEach(async () => {
      await store.fetchAreas();
      answers.length = 0;
      api.reorderArea.mockImplementation(() => {
        const answer = deferred<{ areas: Area[]; rebalanced: boolean }>();
        answers.push(answer);
        return answer.promise;
      });
    });

    it('go out one after another, and an older answer never undoes a newer move', async () => {
      const first = store.reorderArea(3, 0);
      const second = store.reorderArea(2, 0);
      expect(ids()).toEqual([2, 3, 1]);
      // The service sees the second move only after it answered the first.
      expect(api.reorderArea).toHaveBeenCalledTimes(1);
      answers[0]?.resolve(ordered(3, 1, 2));
      await first;
      expect(ids()).toEqual([2, 3, 1]);
      await settle();
      expect(api.reorderArea).toHaveBeenLastCalledWith(2, 0);
      answers[1]?.resolve(ordered(2, 3, 1));
      await second;
      expect(ids()).toEqual([2, 3, 1]);
    });

    it.each([
      ['the newest fails: the order the service confirmed returns', 'ok', 'fail', [3, 1, 2]],
      ['both fail: the order before either move returns', 'fail', 'fail', [1, 2, 3]],
      ['an older one fails: the newest answer stands', 'fail', 'ok', [2, 1, 3]],
    ])('%s', async (_case, firstOutcome, secondOutcome, final) => {
      const first = store.reorderArea(3, 0).catch(() => 'failed');
      const second = store.reorderArea(2, 0).catch(() => 'failed');
      if (firstOutcome === 'ok') answers[0]?.resolve(ordered(3, 1, 2));
      else answers[0]?.reject(new ApiError('Nope', 500));
      await first;
      await settle();
      if (secondOutcome === 'ok') answers[1]?.resolve(ordered(2, 1, 3));
      else answers[1]?.reject(new ApiError('Nope', 500));
      await second;
      expect(ids()).toEqual(final);
    });

    it('keep an area added while the answer was on its way', async () => {
      const reorder = store.reorderArea(3, 0);
      await store.addArea({ name: 'Area 4', color: null });
      expect(ids()).toEqual([3, 1, 2, 4]);
      answers[0]?.resolve(ordered(3, 1, 2));
      await reorder;
      expect(ids()).toEqual([3, 1, 2, 4]);
    });

    it('keep the moved order when a list loaded meanwhile arrives first', async () => {
      const reorder = store.reorderArea(3, 0);
      await store.fetchAreas(true);
      expect(ids()).toEqual([3, 1, 2]);
      answers[0]?.resolve(ordered(3, 1, 2));
      await reorder;
      expect(ids()).toEqual([3, 1, 2]);
    });

    it('after a sign-out send nothing more and store nothing', async () => {
      const first = store.reorderArea(3, 0);
      const second = store.reorderArea(2, 0);
      store.clearCache();
      answers[0]?.resolve(ordered(3, 1, 2));
      await first;
      await second;
      expect(api.reorderArea).toHaveBeenCalledTimes(1);
      expect(ids()).toEqual([]);
    });
  });

  it('stores the saved tile positions with the time of saving', async () => {
    await store.saveTilePositions([{ activityId: 1, col: 3, row: 0 }]);
    expect(store.getState()).toMatchObject({
      tilePositions: [{ activityId: 1, col: 3, row: 0 }],
      tilePositionsFetchedAt: now,
    });
  });
});

describe('cache control', () => {
  it('refreshAll reloads activities and areas, then drops every date-bound answer', async () => {
    await fillEverything();
    await store.refreshAll();
    expect(api.listActivities).toHaveBeenCalledTimes(2);
    expect(api.listAreas).toHaveBeenCalledTimes(2);
    expect(cachedKinds(store.getState())).toEqual({
      plans: 0,
      planTimes: 0,
      entries: 0,
      entryTimes: 0,
      statistics: 0,
      statisticsTimes: 0,
    });
  });

  it('invalidateDateCache keeps the answers on screen but reloads them on the next read', async () => {
    await fillEverything();
    store.invalidateDateCache();
    expect(cachedKinds(store.getState())).toMatchObject({ plans: 2, entries: 1, statistics: 1 });
    await store.fetchTimeEntriesByDate('2025-03-10');
    await store.fetchActivities();
    expect(api.getTimeEntriesByDate).toHaveBeenCalledTimes(2);
    expect(api.listActivities).toHaveBeenCalledTimes(1);
  });

  it('invalidateCache makes activities and areas stale and drops date-bound answers', async () => {
    await fillEverything();
    store.invalidateCache();
    expect(store.getState()).toMatchObject({ activitiesFetchedAt: null, areasFetchedAt: null });
    expect(cachedKinds(store.getState()).statistics).toBe(0);
    await store.fetchAreas();
    expect(api.listAreas).toHaveBeenCalledTimes(2);
  });

  it('setActivities replaces the list and counts as a fresh load', async () => {
    store.setActivities([activity(7)]);
    await store.fetchActivities();
    expect(api.listActivities).not.toHaveBeenCalled();
    expect(store.getState()).toMatchObject({ activitiesFetchedAt: now, lastSyncAt: now });
  });

  it.each([
    [
      'carries seconds into minutes and hours',
      { hours: 0, minutes: 59, seconds: 45 },
      30,
      { hours: 1, minutes: 0, seconds: 15 },
    ],
    [
      'never goes below zero',
      { hours: 0, minutes: 1, seconds: 0 },
      -90,
      { hours: 0, minutes: 0, seconds: 0 },
    ],
    [
      'starts from zero when nothing was tracked',
      undefined,
      75,
      { hours: 0, minutes: 1, seconds: 15 },
    ],
  ])('adding tracked time %s', (_case, tracked, seconds, expected) => {
    store.setActivities([activity(1, { todayTrackedTime: tracked }), activity(2)]);
    store.addTrackedTimeToActivity(1, seconds);
    expect(store.getState().activities[0]?.todayTrackedTime).toEqual(expected);
    expect(store.getState().activities[1]?.todayTrackedTime).toBeUndefined();
  });

  it('notifies subscribers on every change until they unsubscribe', async () => {
    const listener = vi.fn();
    const unsubscribe = store.subscribe(listener);
    store.updateLastSyncAt();
    expect(listener).toHaveBeenCalledTimes(1);
    unsubscribe();
    store.clearCache();
    expect(listener).toHaveBeenCalledTimes(1);
    expect(store.getState().lastSyncAt).toBe(0);
  });
});
