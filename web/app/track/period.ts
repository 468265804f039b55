import { addDays, endOfMonth, endOfYear, startOfDay, startOfMonth, startOfYear } from 'date-fns';
import { useEffect, useMemo, useRef, useState } from 'react';

import { elapsedSeconds } from '@/components/time-tracking';
import { goalTargetForDate, runningStart, trackedTimeSeconds } from '@/components/track';
import { endOfLocaleWeek, startOfLocaleWeek, todayKey } from '@/core/calendar';
import { dataStore, type DataStore } from '@/core/data-store';
import type { Activity, ActivityGoal, TimeEntry, TrackedTime } from '@/core/records';

import type { TimePeriod } from './view-settings';

/** First and last calendar day of the period that contains `today`. */
export function periodDays(period: Exclude<TimePeriod, 'day'>, today: Date): Date[] {
  const [first, last] =
    period === 'week'
      ? [startOfLocaleWeek(today), endOfLocaleWeek(today)]
      : period === 'month'
        ? [startOfMonth(today), endOfMonth(today)]
        : [startOfYear(today), endOfYear(today)];
  const days: Date[] = [];
  for (let day = startOfDay(first); day <= last; day = addDays(day, 1)) days.push(day);
  return days;
}

/** A goal for the whole period: the days' targets summed, null when no day has one. */
export function periodGoal(
  goal: ActivityGoal | null | undefined,
  days: readonly Date[],
): ActivityGoal | null {
  if (!goal) return null;
  let sum = 0;
  let any = false;
  for (const day of days) {
    const target = goalTargetForDate(goal, day);
    if (target === null) continue;
    any = true;
    sum += target;
  }
  return any ? { goalType: goal.goalType, periodType: 'daily', targetMinutes: sum } : null;
}

function splitSeconds(total: number): TrackedTime {
  const whole = Math.max(0, Math.round(total));
  return {
    hours: Math.floor(whole / 3600),
    minutes: Math.floor((whole % 3600) / 60),
    seconds: whole % 60,
  };
}

/** Statistics come in whole minutes: a base moving by less than this carries no news. */
export const ROUNDING_NOISE_SECONDS = 60;

/**
 * What each activity's period total holds beyond today's finished time: the period's statistics,
 * round(minutes × 60), less today's finished time and the running part at the moment they
 * arrived. The period total on screen is then this base plus today's finished time from the
 * activity list, and the views add the running part live. So a reload of the activity list, a
 * tracked-time credit or a stop moves the total by exactly what changed today, and never by
 * the running time counted since the statistics were taken.
 */
export function periodBase(
  activities: readonly Activity[],
  minutesById: ReadonlyMap<number, number>,
  runningEntry: TimeEntry | null,
  now: number,
): Map<number, number> {
  const runningPart = runningEntry ? elapsedSeconds(runningStart(runningEntry), now, true) : 0;
  const base = new Map<number, number>();
  for (const activity of activities) {
    let seconds = Math.round((minutesById.get(activity.id) ?? 0) * 60);
    seconds -= trackedTimeSeconds(activity.todayTrackedTime);
    if (runningEntry && runningEntry.activity_id === activity.id) seconds -= runningPart;
    base.set(activity.id, seconds);
  }
  return base;
}

/**
 * The new bases, except that one within the statistics' rounding of the base it replaces keeps
 * the old value: a running timer's minutes round up and down from one answer to the next, and
 * that must not make its total jump back and forth.
 */
export function steadyBase(
  previous: ReadonlyMap<number, number> | null,
  next: ReadonlyMap<number, number>,
): Map<number, number> {
  const steady = new Map(next);
  if (!previous) return steady;
  for (const [id, seconds] of next) {
    const old = previous.get(id);
    if (old !== undefined && Math.abs(seconds - old) < ROUNDING_NOISE_SECONDS) steady.set(id, old);
  }
  return steady;
}

/**
 * The activities as the views should show them for a longer period: the period's base plus
 * today's finished time in place of today's alone (the views add the running part live), and
 * the goal summed over the period's days.
 */
export function adaptToPeriod(
  activities: readonly Activity[],
  baseById: ReadonlyMap<number, number>,
  days: readonly Date[],
): Activity[] {
  return activities.map((activity) => {
    const today = trackedTimeSeconds(activity.todayTrackedTime);
    return {
      ...activity,
      todayTrackedTime: splitSeconds(Math.max(0, (baseById.get(activity.id) ?? 0) + today)),
      goal: periodGoal(activity.goal, days),
    };
  });
}

export interface PeriodActivities {
  activities: readonly Activity[];
  /** The period's figures are being loaded (the view dims meanwhile). */
  loading: boolean;
}

/**
 * Activities with the chosen period's tracked time and goals. For "day" they pass through;
 * otherwise the period's statistics by activity are loaded, forced, whenever the period or the
 * activity list changes; a failure keeps the previous figures.
 */
export function usePeriodActivities(
  activities: readonly Activity[],
  period: TimePeriod,
  currentEntry: TimeEntry | null,
  store: DataStore = dataStore,
): PeriodActivities {
  const [figures, setFigures] = useState<{
    period: TimePeriod;
    base: ReadonlyMap<number, number>;
  } | null>(null);
  const [loading, setLoading] = useState(false);
  const request = useRef(0);
  // The base is taken against the list and running entry of the moment the statistics are
  // asked for: the service counts them at about that moment too.
  const latestEntry = useRef(currentEntry);
  latestEntry.current = currentEntry;

  useEffect(() => {
    if (period === 'day') {
      setLoading(false);
      return;
    }
    const id = ++request.current;
    const entry = latestEntry.current;
    const askedAt = Date.now();
    setLoading(true);
    store
      .fetchStatistics({ groupBy: 'activity', periodType: period, date: todayKey() }, true)
      .then((result) => {
        if (id !== request.current || !result) return;
        const minutes = new Map(result.items.map((item) => [item.id, item.minutes]));
        const next = periodBase(activities, minutes, entry, askedAt);
        setFigures((previous) => ({
          period,
          base: steadyBase(previous?.period === period ? previous.base : null, next),
        }));
      })
      .catch((error: unknown) => {
        console.error('Failed to fetch period stats:', error);
      })
      .finally(() => {
        if (id === request.current) setLoading(false);
      });
  }, [period, activities, store]);

  const adapted = useMemo(() => {
    if (period === 'day') return activities;
    const base = figures?.period === period ? figures.base : new Map<number, number>();
    return adaptToPeriod(activities, base, periodDays(period, new Date()));
  }, [activities, figures, period]);

  return { activities: adapted, loading: period !== 'day' && loading };
}
