/**
 * The page-wide cache of what the screens show apart from the running timer. Answers younger
 * than five minutes are served from the cache, a second caller during a load gets the cached
 * value instead of a second request, and changes reach the cache only after the service
 * confirmed them (the area reorder excepted, which moves first and is put back on failure).
 *
 * Every cached thing has a name, and every change, invalidation and forced reload stamps the
 * names it touches. An answer to a load that started before such a stamp is never stored: it
 * may predate the change, and storing it would bring the old state back and call it fresh.
 */
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';

import {
  apiClient,
  fieldErrorsOf,
  isSessionExpiredError,
  SessionExpiredError,
  type ApiClient,
} from './api-client';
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

/**
 * `records` in the order of the ids in `order`; records whose id is not there follow, in their
 * own order. Ids of `order` without a record are left out.
 */
export function arrangeLike<T extends { id: number }>(
  records: readonly T[],
  order: readonly number[],
): T[] {
  const rank = new Map(order.map((id, index) => [id, index]));
  const known = records.filter((record) => rank.has(record.id));
  known.sort((a, b) => (rank.get(a.id) ?? 0) - (rank.get(b.id) ?? 0));
  return [...known, ...records.filter((record) => !rank.has(record.id))];
}

function splitSeconds(total: number): { hours: number; minutes: number; seconds: number } {
  const whole = Math.max(0, Math.floor(total));
  return {
    hours: Math.floor(whole / 3600),
    minutes: Math.floor((whole % 3600) / 60),
    seconds: whole % 60,
  };
}

/** Stamped by `clearCache`: nothing asked for before a sign-out may fill the next user's cache. */
const SESSION = 'session';
const ACTIVITIES = 'activities';
const AREAS = 'areas';
const TILES = 'tiles';
/** Families: stamping one makes every key of that kind stale. */
const PLANS = 'plans';
const ENTRIES = 'entries';
const STATISTICS = 'statistics';
const DATED = [PLANS, ENTRIES, STATISTICS] as const;

/** Describes one cached list or keyed answer so that every load follows the same rules. */
interface LoadSpec<T> {
  /** The name a load in flight is kept under; a forced load stamps it. */
  key: string;
  /** Every name whose stamp makes an answer of this load stale (the key among them). */
  names: readonly string[];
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

interface Flight {
  /** The stamp counter when the request was sent. */
  readonly sentAt: number;
  promise: Promise<unknown>;
}

export class DataStore {
  private state: DataState = initialDataState();
  private readonly listeners = new Set<() => void>();
  /** A counter that only grows; `stamps` holds its value at each name's latest change. */
  private clock = 0;
  private readonly stamps = new Map<string, number>();
  /** The newest request of each key still waiting for its answer. */
  private readonly flights = new Map<string, Flight>();
  /** By key, the stamp counter when the whole value now cached was sent for or written. */
  private readonly wholeSince = new Map<string, number>();
  /** Tile saves go out one after another so that the service stores the last drop last. */
  private tileSaveQueue: Promise<unknown> = Promise.resolve();
  private tileSavesWaiting = 0;
  private tileSaveCount = 0;
  /** The answer of an earlier save not stored because a newer save was already waiting. */
  private unpublishedTiles: TilePosition[] | null = null;
  /** Area reorders go out one after another, like tile saves. */
  private areaReorderQueue: Promise<unknown> = Promise.resolve();
  private areaReordersWaiting = 0;
  private areaReorderCount = 0;
  /** The area order the service last confirmed (or had before the first waiting reorder). */
  private confirmedAreaOrder: number[] | null = null;
  /** Counts area changes other than reorders, so a reorder's answer never undoes one. */
  private areaEdits = 0;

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

  private stamp(...names: readonly string[]): void {
    this.clock += 1;
    for (const name of names) this.stamps.set(name, this.clock);
  }

  private changedSince(names: readonly string[], moment: number): boolean {
    return names.some((name) => (this.stamps.get(name) ?? 0) > moment);
  }

  private load<T>(spec: LoadSpec<T>, force: boolean): Promise<T> {
    if (!TokenStore.getAccessToken()) return Promise.resolve(spec.cached(this.state));
    const names = [SESSION, ...spec.names];
    const flight = this.flights.get(spec.key);
    const flightCurrent = flight !== undefined && !this.changedSince(names, flight.sentAt);
    if (flightCurrent && !force) return Promise.resolve(spec.cached(this.state));
    const fetchedAt = spec.fetchedAt(this.state);
    if (
      !force &&
      spec.hasAnswer(this.state) &&
      typeof fetchedAt === 'number' &&
      this.now() - fetchedAt < FRESHNESS_WINDOW_MS
    ) {
      return Promise.resolve(spec.cached(this.state));
    }
    // A forced load must not be answered by a request sent before it was asked for.
    if (force) this.stamp(spec.key);
    return this.send(spec, names);
  }

  private send<T>(spec: LoadSpec<T>, names: readonly string[]): Promise<T> {
    const flight: Flight = { sentAt: this.clock, promise: Promise.resolve() };
    this.flights.set(spec.key, flight);
    const promise = this.settle(spec, names, flight);
    flight.promise = promise;
    return promise;
  }

  /** The promise of a request of the same key sent after `flight`, if one is waiting. */
  private newerThan(key: string, flight: Flight): Promise<unknown> | null {
    const latest = this.flights.get(key);
    return latest && latest !== flight && latest.sentAt >= flight.sentAt ? latest.promise : null;
  }

  private async settle<T>(spec: LoadSpec<T>, names: readonly string[], flight: Flight): Promise<T> {
    if (!spec.isLoading(this.state)) this.update((state) => spec.setLoading(state, true));
    let answer: T;
    try {
      answer = await spec.call();
    } catch (error) {
      if (this.changedSince([SESSION], flight.sentAt)) return spec.whenExpired;
      const newer = this.newerThan(spec.key, flight);
      if (newer) return newer as Promise<T>;
      if (this.flights.get(spec.key) === flight) {
        this.flights.delete(spec.key);
        this.update((state) => spec.setLoading(state, false));
      }
      if (isSessionExpiredError(error)) return spec.whenExpired;
      // A request overtaken by a newer answer failed: that answer is what the cache holds now.
      if (this.changedSince(names, flight.sentAt)) return spec.cached(this.state);
      throw error;
    }
    if (this.changedSince([SESSION], flight.sentAt)) return spec.cached(this.state);
    if (this.changedSince(names, flight.sentAt)) {
      const newer = this.newerThan(spec.key, flight);
      if (newer) return newer as Promise<T>;
      const whole = this.wholeSince.get(spec.key);
      if (whole !== undefined && whole > flight.sentAt && !this.changedSince(names, whole)) {
        return spec.cached(this.state);
      }
      // The cache changed while this answer was on its way: ask again rather than store it.
      return this.send(spec, names);
    }
    this.flights.delete(spec.key);
    this.wholeSince.set(spec.key, flight.sentAt);
    this.update((state) => ({
      ...spec.store(state, answer, this.now()),
      ...spec.setLoading(state, false),
    }));
    return answer;
  }

  // Loads

  fetchActivities = (force = false): Promise<Activity[]> =>
    this.load<Activity[]>(
      {
        key: ACTIVITIES,
        names: [ACTIVITIES],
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
        key: AREAS,
        names: [AREAS],
        cached: (s) => [...s.areas],
        hasAnswer: (s) => s.areas.length > 0,
        fetchedAt: (s) => s.areasFetchedAt,
        isLoading: (s) => s.isLoadingAreas,
        setLoading: (_s, loading) => ({ isLoadingAreas: loading }),
        store: (s, areas, now) => {
          this.areaEdits += 1;
          // While reorders wait for the service, a list loaded meanwhile keeps the moved order.
          const arranged =
            this.areaReordersWaiting > 0
              ? arrangeLike(
                  areas,
                  s.areas.map((area) => area.id),
                )
              : areas;
          return { areas: arranged, areasFetchedAt: now, lastSyncAt: now };
        },
        whenExpired: [],
        call: () => this.api.listAreas(),
      },
      force,
    );

  fetchTilePositions = (force = false): Promise<TilePosition[]> =>
    this.load<TilePosition[]>(
      {
        key: TILES,
        names: [TILES],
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
        key: `${PLANS}:${key}`,
        names: [PLANS, `${PLANS}:${key}`],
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
        key: `${ENTRIES}:${day}`,
        names: [ENTRIES, `${ENTRIES}:${day}`],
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
        key: `${STATISTICS}:${key}`,
        names: [STATISTICS, `${STATISTICS}:${key}`],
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
    this.stamp(ACTIVITIES, PLANS);
    this.update((s) => ({ activities: [...s.activities, created], ...EMPTY_PLANS }));
    return created;
  };

  updateActivity = async (id: number, fields: Partial<ActivityFields>): Promise<Activity> => {
    const updated = await this.api.updateActivity(id, fields);
    this.stamp(ACTIVITIES, PLANS);
    this.update((s) => ({
      activities: s.activities.map((activity) => (activity.id === id ? updated : activity)),
      ...EMPTY_PLANS,
    }));
    return updated;
  };

  deleteActivity = async (id: number, force = false): Promise<void> => {
    await this.api.deleteActivity(id, force);
    this.stamp(ACTIVITIES, ...DATED);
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
    this.stamp(ACTIVITIES);
    this.update(() => ({ activities: result.activities }));
    return result;
  };

  addArea = async (fields: AreaFields): Promise<Area> => {
    const created = await this.api.createArea(fields);
    this.areaEdits += 1;
    this.stamp(AREAS);
    this.update((s) => ({ areas: [...s.areas, created] }));
    return created;
  };

  updateArea = async (id: number, fields: Partial<AreaFields>): Promise<Area> => {
    const updated = await this.api.updateArea(id, fields);
    this.areaEdits += 1;
    this.stamp(AREAS);
    this.update((s) => ({ areas: s.areas.map((area) => (area.id === id ? updated : area)) }));
    return updated;
  };

  deleteArea = async (id: number): Promise<void> => {
    await this.api.deleteArea(id);
    this.areaEdits += 1;
    this.stamp(AREAS);
    this.update((s) => ({ areas: s.areas.filter((area) => area.id !== id) }));
  };

  /**
   * Moves the area at once and lets the service confirm; the old order returns on failure.
   * Reorders go out one after another, so the service applies the moves in the order they were
   * made, and only the newest one's answer is stored: an older answer arriving late never moves
   * the cards back over a newer drop. When the newest fails, the last order the service
   * confirmed comes back. An area added, renamed or deleted while a reorder was on its way keeps
   * that change; the answer gives only the order.
   */
  reorderArea = async (id: number, newPosition: number): Promise<AreaReorderResult> => {
    const previous = this.state.areas;
    if (this.areaReordersWaiting === 0) this.confirmedAreaOrder = previous.map((area) => area.id);
    const number = ++this.areaReorderCount;
    const editsAtCall = this.areaEdits;
    const from = previous.findIndex((area) => area.id === id);
    if (from !== -1 && from !== newPosition) {
      const moved = [...previous];
      const [area] = moved.splice(from, 1);
      if (area) moved.splice(Math.max(0, Math.min(newPosition, moved.length)), 0, area);
      this.stamp(AREAS);
      this.update(() => ({ areas: moved }));
    }
    const session = this.clock;
    const sessionEnded = () => this.changedSince([SESSION], session);
    const send = () =>
      sessionEnded()
        ? Promise.reject(new SessionExpiredError())
        : this.api.reorderArea(id, newPosition);
    const sent = this.areaReordersWaiting === 0 ? send() : this.areaReorderQueue.then(send);
    this.areaReordersWaiting += 1;
    this.areaReorderQueue = sent
      .catch(() => undefined)
      .finally(() => {
        this.areaReordersWaiting -= 1;
      });
    const newest = () => number === this.areaReorderCount && !sessionEnded();

    let result: AreaReorderResult;
    try {
      result = await sent;
    } catch (error) {
      if (newest()) {
        this.stamp(AREAS);
        this.update((s) => ({ areas: arrangeLike(s.areas, this.confirmedAreaOrder ?? []) }));
      }
      if (isSessionExpiredError(error) || sessionEnded()) {
        return { areas: [...previous], rebalanced: false };
      }
      throw error;
    }
    if (sessionEnded()) return result;
    this.confirmedAreaOrder = result.areas.map((area) => area.id);
    if (!newest()) return result;
    this.stamp(AREAS);
    this.update((s) => ({
      areas:
        this.areaEdits === editsAtCall
          ? result.areas
          : arrangeLike(
              s.areas,
              result.areas.map((area) => area.id),
            ),
    }));
    return result;
  };

  /**
   * Saves the whole grid. Saves are sent in the order they were asked for and only the newest
   * one's answer is stored, so an older answer never moves the grid back over a newer drop.
   * When the newest save fails, the last arrangement the service confirmed is stored again
   * (as a new list, so that screens showing their own copy take it) and the error is thrown.
   */
  saveTilePositions = async (positions: TilePosition[]): Promise<TilePosition[]> => {
    const number = ++this.tileSaveCount;
    this.stamp(TILES);
    const session = this.clock;
    // Sent at once when no save is waiting, else right after the one before it settles.
    const sent =
      this.tileSavesWaiting === 0
        ? this.api.saveTilePositions(positions)
        : this.tileSaveQueue.then(() => this.api.saveTilePositions(positions));
    this.tileSavesWaiting += 1;
    this.tileSaveQueue = sent
      .catch(() => undefined)
      .finally(() => {
        this.tileSavesWaiting -= 1;
      });
    const newest = () => number === this.tileSaveCount && !this.changedSince([SESSION], session);
    let saved: TilePosition[];
    try {
      saved = await sent;
    } catch (error) {
      if (newest()) {
        const confirmed = this.unpublishedTiles ?? this.state.tilePositions;
        this.unpublishedTiles = null;
        this.stamp(TILES);
        this.update(() => ({ tilePositions: [...confirmed] }));
      }
      throw error;
    }
    if (this.changedSince([SESSION], session)) return saved;
    if (!newest()) {
      this.unpublishedTiles = saved;
      return saved;
    }
    this.unpublishedTiles = null;
    // A load sent while this save was on its way may have been answered before it was stored.
    this.stamp(TILES);
    this.wholeSince.set(TILES, this.clock);
    this.update(() => ({ tilePositions: saved, tilePositionsFetchedAt: this.now() }));
    return saved;
  };

  // Cache control

  /** Reloads activities and areas, then drops every date-bound answer. */
  refreshAll = async (): Promise<void> => {
    const outcomes = await Promise.allSettled([this.fetchActivities(true), this.fetchAreas(true)]);
    this.stamp(...DATED);
    this.update(() => ({ ...EMPTY_DATED }));
    const failure = outcomes.find((outcome) => outcome.status === 'rejected');
    if (failure) throw (failure as PromiseRejectedResult).reason;
  };

  invalidateCache = (): void => {
    this.stamp(ACTIVITIES, AREAS, ...DATED);
    this.update(() => ({ activitiesFetchedAt: null, areasFetchedAt: null, ...EMPTY_DATED }));
  };

  /** Keeps the date-bound answers on screen but makes the next read reload them. */
  invalidateDateCache = (): void => {
    this.stamp(...DATED);
    this.update(() => ({
      dateDataFetchedAt: {},
      timeEntriesFetchedAt: {},
      statisticsFetchedAt: {},
    }));
  };

  clearCache = (): void => {
    this.stamp(SESSION);
    this.flights.clear();
    this.wholeSince.clear();
    this.unpublishedTiles = null;
    this.confirmedAreaOrder = null;
    this.update(() => initialDataState());
  };

  setActivities = (activities: Activity[]): void => {
    const now = this.now();
    this.stamp(ACTIVITIES);
    this.wholeSince.set(ACTIVITIES, this.clock);
    this.update(() => ({ activities, activitiesFetchedAt: now, lastSyncAt: now }));
  };

  /** Adds (or with a negative value removes) tracked seconds to an activity's today total. */
  addTrackedTimeToActivity = (id: number, seconds: number): void => {
    if (!Number.isFinite(seconds)) return;
    this.stamp(ACTIVITIES);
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
