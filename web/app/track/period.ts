import { addDays, endOfMonth, endOfYear, startOfDay, startOfMonth, startOfYear } from 'date-fns';
import { useEffect, useMemo, useRef, useState } from 'react';

import { elapsedSeconds } from '@/components/time-tracking';
import { goalTargetForDate, runningStart } from '@/components/track';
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

/**
 * The activities as the views should show them for a longer period: the period's tracked time
 * in place of today's, less the running part the views add back live, and the goal summed over
 * the period's days.
 */
export function adaptToPeriod(
  activities: readonly Activity[],
  minutesById: ReadonlyMap<number, number>,
  days: readonly Date[],
  runningEntry: TimeEntry | null,
  now: number,
): Activity[] {
  const runningPart = runningEntry ? elapsedSeconds(runningStart(runningEntry), now, true) : 0;
  return activities.map((activity) => {
    let seconds = Math.round((minutesById.get(activity.id) ?? 0) * 60);
    if (runningEntry && runningEntry.activity_id === activity.id) seconds -= runningPart;
    return {
      ...activity,
      todayTrackedTime: splitSeconds(Math.max(0, seconds)),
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
  const [minutesById, setMinutesById] = useState<ReadonlyMap<number, number>>(new Map());
  const [loading, setLoading] = useState(false);
  const request = useRef(0);

  useEffect(() => {
    if (period === 'day') {
      setLoading(false);
      return;
    }
    const id = ++request.current;
    setLoading(true);
    store
      .fetchStatistics({ groupBy: 'activity', periodType: period, date: todayKey() }, true)
      .then((result) => {
        if (id !== request.current || !result) return;
        setMinutesById(new Map(result.items.map((item) => [item.id, item.minutes])));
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
    const now = Date.now();
    return adaptToPeriod(
      activities,
      minutesById,
      periodDays(period, new Date(now)),
      currentEntry,
      now,
    );
  }, [activities, minutesById, period, currentEntry]);

  return { activities: adapted, loading: period !== 'day' && loading };
}
