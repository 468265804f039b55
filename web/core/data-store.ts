/**
 * The page-wide cache of what the screens show apart from the running timer. Answers younger
 * than five minutes are served from the cache, a second caller during a load gets the cached
 * value instead of a second request, and changes reach the cache only after the service
 * confirmed them (the area reorder excepted, which moves first and is put back on failure).
 */
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';

import { apiClient, fieldErrorsOf, isSessionExpiredError, type ApiClient } from './api-client';
import { getWeekStartDay } from './calendar';
import type {
  Activity,
  ActivityFields,
  ActivityReorderResult,
  Area,
  AreaFields,
  AreaReorderResult,
  DayKey,
  PlanItem,
  StatisticsQuery,
  StatisticsResult,
  TilePosition,
  TimeEntry,
} from './records';
import { showToast } from './toast-sink';
import { TokenStore } from './token-store';

/** How long a loaded answer is served without asking the service again. */
export const FRESHNESS_WINDOW_MS = 300_000;
/** The least time between two refetches of activities caused by the page becoming visible. */
export const VISIBILITY_REFETCH_GAP_MS = 5_000;

type KeyedMap<T> = Readonly<Record<string, T>>;

export interface DataState {
  readonly activities: readonly Activity[];
  readonly areas: readonly Area[];
  readonly tilePositions: readonly TilePosition[];
  /** By day key D: the plan of D, of the week containing D, of the month containing D. */
  readonly activitiesByDate: KeyedMap<PlanItem[]>;
  readonly activitiesByWeek: KeyedMap<PlanItem[]>;
  readonly activitiesByMonth: KeyedMap<PlanItem[]>;
  /** By day key: the entries touching that day. */
  readonly timeEntriesByDate: KeyedMap<TimeEntry[]>;
  readonly statisticsCache: KeyedMap<StatisticsResult>;
  readonly isLoadingActivities: boolean;
  readonly isLoadingAreas: boolean;
  readonly isLoadingTilePositions: boolean;
  /** By plan key ("date-D", "week-D", "month-D"). */
  readonly isLoadingDateData: KeyedMap<boolean>;
  readonly isLoadingTimeEntries: KeyedMap<boolean>;
  readonly isLoadingStatistics: KeyedMap<boolean>;
  readonly activitiesFetchedAt: number | null;
  readonly areasFetchedAt: number | null;
  readonly tilePositionsFetchedAt: number | null;
  readonly dateDataFetchedAt: KeyedMap<number>;
  readonly timeEntriesFetchedAt: KeyedMap<number>;
  readonly statisticsFetchedAt: KeyedMap<number>;
  /** When activities or areas were last loaded; 0 before that. */
  readonly lastSyncAt: number;
}

export function initialDataState(): DataState {
  return {
    activities: [],
    areas: [],
    tilePositions: [],
    activitiesByDate: {},
    activitiesByWeek: {},
    activitiesByMonth: {},
    timeEntriesByDate: {},
    statisticsCache: {},
    isLoadingActivities: false,
    isLoadingAreas: false,
    isLoadingTilePositions: false,
    isLoadingDateData: {},
    isLoadingTimeEntries: {},
    isLoadingStatistics: {},
    activitiesFetchedAt: null,
    areasFetchedAt: null,
    tilePositionsFetchedAt: null,
    dateDataFetchedAt: {},
    timeEntriesFetchedAt: {},
    statisticsFetchedAt: {},
    lastSyncAt: 0,
  };
}

/** "activity-week-2025-03-10--": the cache key of a statistics query (week start excluded). */
export function statisticsKey(query: StatisticsQuery): string {
  return [query.groupBy, query.periodType, query.date, query.startDate, query.endDate]
    .map((part) => part ?? '')
    .join('-');
}

type PlanKind = 'date' | 'week' | 'month';

const PLAN_FIELDS = {
  date: 'activitiesByDate',
  week: 'activitiesByWeek',
  month: 'activitiesByMonth',
} as const;

const EMPTY_PLANS = {
  activitiesByDate: {},
  activitiesByWeek: {},
  activitiesByMonth: {},
  dateDataFetchedAt: {},
} as const;

const EMPTY_DATED = {
  ...EMPTY_PLANS,
  timeEntriesByDate: {},
  timeEntriesFetchedAt: {},
  statisticsCache: {},
  statisticsFetchedAt: {},
} as const;

function without<T>(map: KeyedMap<T>, key: string): KeyedMap<T> {
  return Object.fromEntries(Object.entries(map).filter(([name]) => name !== key));
}

function splitSeconds(total: number): { hours: number; minutes: number; seconds: number } {
  const whole = Math.max(0, Math.floor(total));
  return {
    hours: Math.floor(whole / 3600),
    minutes: Math.floor((whole % 3600) / 60),
    seconds: whole % 60,
  };
}

/** Describes one cached list or keyed answer so that every load follows the same rules. */
interface LoadSpec<T> {
  cached(state: DataState): T;
  /** Whether the cache holds an answer worth serving while it is fresh. */
  hasAnswer(state: DataState): boolean;
  fetchedAt(state: DataState): number | null | undefined;
  isLoading(state: DataState): boolean;
  setLoading(state: DataState, loading: boolean): Partial<DataState>;
  store(state: DataState, answer: T, now: number): Partial<DataState>;
  /** What a caller gets instead of a SessionExpiredError. */
  whenExpired: T;
  call(): Promise<T>;
}

export class DataStore {
  private state: DataState = initialDataState();
  private readonly listeners = new Set<() => void>();
  // Bumped by clearCache, so answers to loads started before a sign-out are dropped instead
  // of filling the next user's cache.
  private generation = 0;

  constructor(
    private readonly api: ApiClient = apiClient,
    private readonly now: () => number = Date.now,
  ) {}

  getState = (): DataState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  private update(change: (state: DataState) => Partial<DataState>): void {
    this.state = { ...this.state, ...change(this.state) };
    for (const listener of [...this.listeners]) listener();
  }

  private async load<T>(spec: LoadSpec<T>, force: boolean): Promise<T> {
    if (!TokenStore.getAccessToken()) return spec.cached(this.state);
    if (spec.isLoading(this.state)) return spec.cached(this.state);
    const fetchedAt = spec.fetchedAt(this.state);
    if (
      !force &&
      spec.hasAnswer(this.state) &&
      typeof fetchedAt === 'number' &&
      this.now() - fetchedAt < FRESHNESS_WINDOW_MS
    ) {
      return spec.cached(this.state);
    }

    const generation = this.generation;
    this.update((state) => spec.setLoading(state, true));
    try {
      const answer = await spec.call();
      if (generation !== this.generation) return answer;
      this.update((state) => ({
        ...spec.store(state, answer, this.now()),
        ...spec.setLoading(state, false),
      }));
      return answer;
    } catch (error) {
      if (generation === this.generation) this.update((state) => spec.setLoading(state, false));
      if (isSessionExpiredError(error)) return spec.whenExpired;
      throw error;
    }
  }

  // Loads

  fetchActivities = (force = false): Promise<Activity[]> =>
    this.load<Activity[]>(
      {
        cached: (s) => [...s.activities],
        hasAnswer: (s) => s.activities.length > 0,
        fetchedAt: (s) => s.activitiesFetchedAt,
        isLoading: (s) => s.isLoadingActivities,
        setLoading: (_s, loading) => ({ isLoadingActivities: loading }),
        store: (_s, activities, now) => ({
          activities,
          activitiesFetchedAt: now,
          lastSyncAt: now,
        }),
        whenExpired: [],
        call: () => this.api.listActivities(),
      },
      force,
    );

  fetchAreas = (force = false): Promise<Area[]> =>
    this.load<Area[]>(
      {
        cached: (s) => [...s.areas],
        hasAnswer: (s) => s.areas.length > 0,
        fetchedAt: (s) => s.areasFetchedAt,
        isLoading: (s) => s.isLoadingAreas,
        setLoading: (_s, loading) => ({ isLoadingAreas: loading }),
        store: (_s, areas, now) => ({ areas, areasFetchedAt: now, lastSyncAt: now }),
        whenExpired: [],
        call: () => this.api.listAreas(),
      },
      force,
    );

  fetchTilePositions = (force = false): Promise<TilePosition[]> =>
    this.load<TilePosition[]>(
      {
        cached: (s) => [...s.tilePositions],
        // An empty grid is a real answer: the user has not placed any tile yet.
        hasAnswer: (s) => s.tilePositionsFetchedAt !== null,
        fetchedAt: (s) => s.tilePositionsFetchedAt,
        isLoading: (s) => s.isLoadingTilePositions,
        setLoading: (_s, loading) => ({ isLoadingTilePositions: loading }),
        store: (_s, tilePositions, now) => ({ tilePositions, tilePositionsFetchedAt: now }),
        whenExpired: [],
        call: () => this.api.getTilePositions(),
      },
      force,
    );

  private fetchPlan(
    kind: PlanKind,
    day: DayKey,
    force: boolean,
    call: () => Promise<PlanItem[]>,
  ): Promise<PlanItem[]> {
    const field = PLAN_FIELDS[kind];
    const key = `${kind}-${day}`;
    return this.load<PlanItem[]>(
      {
        cached: (s) => s[field][day] ?? [],
        hasAnswer: (s) => day in s[field],
        fetchedAt: (s) => s.dateDataFetchedAt[key],
        isLoading: (s) => s.isLoadingDateData[key] === true,
        setLoading: (s, loading) => ({
          isLoadingDateData: loading
            ? { ...s.isLoadingDateData, [key]: true }
            : without(s.isLoadingDateData, key),
        }),
        store: (s, items, now) => ({
          [field]: { ...s[field], [day]: items },
          dateDataFetchedAt: { ...s.dateDataFetchedAt, [key]: now },
        }),
        whenExpired: [],
        call,
      },
      force,
    );
  }

  fetchActivitiesByDate = (day: DayKey, force = false): Promise<PlanItem[]> =>
    this.fetchPlan('date', day, force, () => this.api.getActivitiesByDate(day));

  fetchActivitiesByWeek = (day: DayKey, force = false): Promise<PlanItem[]> =>
    this.fetchPlan('week', day, force, () => this.api.getActivitiesByWeek(day, getWeekStartDay()));

  fetchActivitiesByMonth = (day: DayKey, force = false): Promise<PlanItem[]> =>
    this.fetchPlan('month', day, force, () => this.api.getActivitiesByMonth(day));

  fetchTimeEntriesByDate = (day: DayKey, force = false): Promise<TimeEntry[]> =>
    this.load<TimeEntry[]>(
      {
        cached: (s) => s.timeEntriesByDate[day] ?? [],
        hasAnswer: (s) => day in s.timeEntriesByDate,
        fetchedAt: (s) => s.timeEntriesFetchedAt[day],
        isLoading: (s) => s.isLoadingTimeEntries[day] === true,
        setLoading: (s, loading) => ({
          isLoadingTimeEntries: loading
            ? { ...s.isLoadingTimeEntries, [day]: true }
            : without(s.isLoadingTimeEntries, day),
        }),
        store: (s, entries, now) => ({
          timeEntriesByDate: { ...s.timeEntriesByDate, [day]: entries },
          timeEntriesFetchedAt: { ...s.timeEntriesFetchedAt, [day]: now },
        }),
        whenExpired: [],
        call: () => this.api.getTimeEntriesByDate(day),
      },
      force,
    );

  fetchStatistics = async (
    query: StatisticsQuery,
    force = false,
  ): Promise<StatisticsResult | null> => {
    if (query.periodType === 'custom' && (!query.startDate || !query.endDate)) return null;
    const key = statisticsKey(query);
    return this.load<StatisticsResult | null>(
      {
        cached: (s) => s.statisticsCache[key] ?? null,
        hasAnswer: (s) => key in s.statisticsCache,
        fetchedAt: (s) => s.statisticsFetchedAt[key],
        isLoading: (s) => s.isLoadingStatistics[key] === true,
        setLoading: (s, loading) => ({
          isLoadingStatistics: loading
            ? { ...s.isLoadingStatistics, [key]: true }
            : without(s.isLoadingStatistics, key),
        }),
        store: (s, result, now) =>
          result === null
            ? {}
            : {
                statisticsCache: { ...s.statisticsCache, [key]: result },
                statisticsFetchedAt: { ...s.statisticsFetchedAt, [key]: now },
              },
        whenExpired: null,
        call: () =>
          this.api.getStatistics({
            ...query,
            weekStartDay: query.weekStartDay ?? getWeekStartDay(),
          }),
      },
      force,
    );
  };

  // Changes: the service first, the cache after it confirmed.

  addActivity = async (fields: ActivityFields): Promise<Activity> => {
    const created = await this.api.createActivity(fields);
    this.update((s) => ({ activities: [...s.activities, created], ...EMPTY_PLANS }));
    return created;
  };

  updateActivity = async (id: number, fields: Partial<ActivityFields>): Promise<Activity> => {
    const updated = await this.api.updateActivity(id, fields);
    this.update((s) => ({
      activities: s.activities.map((activity) => (activity.id === id ? updated : activity)),
      ...EMPTY_PLANS,
    }));
    return updated;
  };

  deleteActivity = async (id: number, force = false): Promise<void> => {
    await this.api.deleteActivity(id, force);
    this.update((s) => ({
      activities: s.activities.filter((activity) => activity.id !== id),
      ...EMPTY_DATED,
    }));
  };

  reorderActivity = async (
    id: number,
    newParentId: number | null,
    newOrder: number,
  ): Promise<ActivityReorderResult> => {
    const result = await this.api.reorderActivity(id, newParentId, newOrder);
    this.update(() => ({ activities: result.activities }));
    return result;
  };

  addArea = async (fields: AreaFields): Promise<Area> => {
    const created = await this.api.createArea(fields);
    this.update((s) => ({ areas: [...s.areas, created] }));
    return created;
  };

  updateArea = async (id: number, fields: Partial<AreaFields>): Promise<Area> => {
    const updated = await this.api.updateArea(id, fields);
    this.update((s) => ({ areas: s.areas.map((area) => (area.id === id ? updated : area)) }));
    return updated;
  };

  deleteArea = async (id: number): Promise<void> => {
    await this.api.deleteArea(id);
    this.update((s) => ({ areas: s.areas.filter((area) => area.id !== id) }));
  };

  /** Moves the area at once and lets the service confirm; the old order returns on failure. */
  reorderArea = async (id: number, newPosition: number): Promise<AreaReorderResult> => {
    const previous = this.state.areas;
    const from = previous.findIndex((area) => area.id === id);
    if (from !== -1 && from !== newPosition) {
      const moved = [...previous];
      const [area] = moved.splice(from, 1);
      if (area) moved.splice(Math.max(0, Math.min(newPosition, moved.length)), 0, area);
      this.update(() => ({ areas: moved }));
    }
    try {
      const result = await this.api.reorderArea(id, newPosition);
      this.update(() => ({ areas: result.areas }));
      return result;
    } catch (error) {
      this.update(() => ({ areas: previous }));
      if (isSessionExpiredError(error)) return { areas: [...previous], rebalanced: false };
      throw error;
    }
  };

  saveTilePositions = async (positions: TilePosition[]): Promise<TilePosition[]> => {
    const saved = await this.api.saveTilePositions(positions);
    this.update(() => ({ tilePositions: saved, tilePositionsFetchedAt: this.now() }));
    return saved;
  };

  // Cache control

  /** Reloads activities and areas, then drops every date-bound answer. */
  refreshAll = async (): Promise<void> => {
    const outcomes = await Promise.allSettled([this.fetchActivities(true), this.fetchAreas(true)]);
    this.update(() => ({ ...EMPTY_DATED }));
    const failure = outcomes.find((outcome) => outcome.status === 'rejected');
    if (failure) throw (failure as PromiseRejectedResult).reason;
  };

  invalidateCache = (): void => {
    this.update(() => ({ activitiesFetchedAt: null, areasFetchedAt: null, ...EMPTY_DATED }));
  };

  /** Keeps the date-bound answers on screen but makes the next read reload them. */
  invalidateDateCache = (): void => {
    this.update(() => ({
      dateDataFetchedAt: {},
      timeEntriesFetchedAt: {},
      statisticsFetchedAt: {},
    }));
  };

  clearCache = (): void => {
    this.generation += 1;
    this.update(() => initialDataState());
  };

  setActivities = (activities: Activity[]): void => {
    const now = this.now();
    this.update(() => ({ activities, activitiesFetchedAt: now, lastSyncAt: now }));
  };

  /** Adds (or with a negative value removes) tracked seconds to an activity's today total. */
  addTrackedTimeToActivity = (id: number, seconds: number): void => {
    if (!Number.isFinite(seconds)) return;
    this.update((s) => ({
      activities: s.activities.map((activity) => {
        if (activity.id !== id) return activity;
        const tracked = activity.todayTrackedTime;
        const total = tracked ? tracked.hours * 3600 + tracked.minutes * 60 + tracked.seconds : 0;
        return { ...activity, todayTrackedTime: splitSeconds(total + seconds) };
      }),
    }));
  };

  updateLastSyncAt = (): void => {
    const now = this.now();
    this.update(() => ({ lastSyncAt: now }));
  };
}

/** The page's single cache. */
export const dataStore = new DataStore();

/** Reads a slice of the cache and re-renders when it changes. */
export function useDataStore<T>(select: (state: DataState) => T, store: DataStore = dataStore): T {
  return useSyncExternalStore(
    store.subscribe,
    () => select(store.getState()),
    () => select(store.getState()),
  );
}

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== '' ? error.message : fallback;
}

function hasFieldErrors(error: unknown): boolean {
  return fieldErrorsOf(error) !== undefined;
}

/** Shows the failure toast unless the session already ended or `quiet` says the screen handles it. */
function toastFailure(error: unknown, fallback: string, quiet = false): void {
  if (isSessionExpiredError(error) || quiet) return;
  showToast(messageOf(error, fallback), 'error');
}

/** Runs a change, announces its outcome, and rethrows any failure to the screen. */
async function announced<T>(
  change: () => Promise<T>,
  success: ((result: T) => string | null) | string | null,
  failure: string | null,
  quietWhen: (error: unknown) => boolean = () => false,
): Promise<T> {
  try {
    const result = await change();
    const message = typeof success === 'function' ? success(result) : success;
    if (message !== null) showToast(message, 'success');
    return result;
  } catch (error) {
    if (failure !== null) toastFailure(error, failure, quietWhen(error));
    throw error;
  }
}

export interface UseActivities {
  activities: readonly Activity[];
  loadingActivities: boolean;
  isSyncing: boolean;
  addActivity: (fields: ActivityFields) => Promise<Activity>;
  updateActivity: (id: number, fields: Partial<ActivityFields>) => Promise<Activity>;
  deleteActivity: (id: number, force?: boolean) => Promise<void>;
  reorderActivity: (
    id: number,
    newParentId: number | null,
    newOrder: number,
  ) => Promise<ActivityReorderResult>;
  refetchActivities: (silent?: boolean, force?: boolean) => Promise<void>;
}

/** The activity list for screens: loads on first use and again when the window is shown. */
export function useActivities(store: DataStore = dataStore): UseActivities {
  const activities = useDataStore((s) => s.activities, store);
  const loadingActivities = useDataStore((s) => s.isLoadingActivities, store);
  const lastSyncAt = useDataStore((s) => s.lastSyncAt, store);
  const [isSyncing, setIsSyncing] = useState(false);
  const lastRefetchAt = useRef(0);

  useEffect(() => {
    if (lastSyncAt > lastRefetchAt.current) lastRefetchAt.current = lastSyncAt;
  }, [lastSyncAt]);

  useEffect(() => {
    store.fetchActivities().catch((error: unknown) => {
      toastFailure(error, 'Failed to load activities');
    });
  }, [store]);

  const refetchActivities = useCallback(
    async (silent = true, force = false): Promise<void> => {
      if (!TokenStore.getAccessToken()) return;
      if (!silent) setIsSyncing(true);
      try {
        await store.fetchActivities(force);
        lastRefetchAt.current = Date.now();
      } catch (error) {
        console.error('Failed to refetch activities:', messageOf(error, String(error)));
      } finally {
        if (!silent) setIsSyncing(false);
      }
    },
    [store],
  );

  useEffect(() => {
    const onVisibilityChange = () => {
      if (document.visibilityState !== 'visible' || !TokenStore.getAccessToken()) return;
      if (Date.now() - lastRefetchAt.current <= VISIBILITY_REFETCH_GAP_MS) return;
      void refetchActivities(false, false);
    };
    document.addEventListener('visibilitychange', onVisibilityChange);
    return () => document.removeEventListener('visibilitychange', onVisibilityChange);
  }, [refetchActivities]);

  const addActivity = useCallback(
    (fields: ActivityFields) =>
      announced(
        () => store.addActivity(fields),
        'Activity created',
        'Failed to create activity',
        hasFieldErrors,
      ),
    [store],
  );

  const updateActivity = useCallback(
    (id: number, fields: Partial<ActivityFields>) =>
      announced(
        () => store.updateActivity(id, fields),
        'Activity updated',
        'Failed to update activity',
        hasFieldErrors,
      ),
    [store],
  );

  const deleteActivity = useCallback(
    (id: number, force = false) =>
      announced(
        () => store.deleteActivity(id, force),
        'Activity deleted',
        'Failed to delete activity',
        // The screen asks whether to delete the entries too instead.
        (error) => fieldErrorsOf(error)?.time_entry_count !== undefined,
      ),
    [store],
  );

  const reorderActivity = useCallback(
    (id: number, newParentId: number | null, newOrder: number) =>
      announced(
        () => store.reorderActivity(id, newParentId, newOrder),
        (result) => (result.rebalanced ? 'Activity reordered (rebalanced)' : null),
        'Failed to reorder activity',
      ),
    [store],
  );

  return {
    activities,
    loadingActivities,
    isSyncing,
    addActivity,
    updateActivity,
    deleteActivity,
    reorderActivity,
    refetchActivities,
  };
}

export interface UseAreas {
  areas: readonly Area[];
  loadingAreas: boolean;
  addArea: (fields: AreaFields) => Promise<Area>;
  updateArea: (id: number, fields: Partial<AreaFields>) => Promise<Area>;
  deleteArea: (id: number) => Promise<void>;
  reorderArea: (id: number, newPosition: number) => Promise<AreaReorderResult>;
}

/** The area list for screens: loads on first use. */
export function useAreas(store: DataStore = dataStore): UseAreas {
  const areas = useDataStore((s) => s.areas, store);
  const loadingAreas = useDataStore((s) => s.isLoadingAreas, store);

  useEffect(() => {
    store.fetchAreas().catch((error: unknown) => {
      toastFailure(error, 'Failed to load areas');
    });
  }, [store]);

  const addArea = useCallback(
    (fields: AreaFields) =>
      announced(
        () => store.addArea(fields),
        'Area created',
        'Failed to create area',
        hasFieldErrors,
      ),
    [store],
  );

  const updateArea = useCallback(
    (id: number, fields: Partial<AreaFields>) =>
      announced(
        () => store.updateArea(id, fields),
        'Area updated',
        'Failed to update area',
        hasFieldErrors,
      ),
    [store],
  );

  const deleteArea = useCallback(
    (id: number) => announced(() => store.deleteArea(id), 'Area deleted', null),
    [store],
  );

  const reorderArea = useCallback(
    (id: number, newPosition: number) =>
      announced(() => store.reorderArea(id, newPosition), null, 'Failed to reorder area'),
    [store],
  );

  return { areas, loadingAreas, addArea, updateArea, deleteArea, reorderArea };
}
