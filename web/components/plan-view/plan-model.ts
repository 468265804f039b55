import {
  addDays,
  addMonths,
  addWeeks,
  getDaysInMonth,
  getWeek,
  isSameDay,
  isSameMonth,
  startOfWeek,
} from 'date-fns';

import { isDayKey, parseDayKey } from '@/core/calendar';
import { DEFAULT_ITEM_COLOR, type Area, type PlanItem } from '@/core/records';

export type PlanKind = 'daily' | 'weekly' | 'monthly';

export const GOAL_FIELDS = {
  daily: 'dailyGoalMinutes',
  weekly: 'weeklyGoalMinutes',
  monthly: 'monthlyGoalMinutes',
} as const satisfies Record<PlanKind, keyof PlanItem>;

export const FREE_TIME_COLOR = '#e5e7eb';

type WeekStart = 0 | 1 | 2 | 3 | 4 | 5 | 6;

/** The minutes of the period that holds `date`. */
export function periodMinutes(kind: PlanKind, date: Date): number {
  if (kind === 'daily') return 1440;
  if (kind === 'weekly') return 10080;
  return getDaysInMonth(date) * 1440;
}

/**
 * "No goal" for a value that is absent or not a number; otherwise "45m", "2h", "2h 30m". A value
 * below zero (free time when goals exceed the period) keeps its sign: "-2h 30m".
 */
export function formatGoalDuration(value: number | null | undefined): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 'No goal';
  const sign = value < 0 ? '-' : '';
  const whole = Math.round(Math.abs(value));
  const hours = Math.floor(whole / 60);
  const minutes = whole % 60;
  if (hours === 0) return `${sign}${minutes}m`;
  if (minutes === 0) return `${sign}${hours}h`;
  return `${sign}${hours}h ${minutes}m`;
}

/** A row's goal minutes for the period; undefined when the field is missing. */
export function goalOf(item: PlanItem, kind: PlanKind): number | null | undefined {
  return item[GOAL_FIELDS[kind]];
}

export interface PlanTotals {
  scheduled: number;
  free: number;
  period: number;
}

/** Scheduled minutes (rows without a usable number count as none) and what is left of P. */
export function planTotals(items: readonly PlanItem[], kind: PlanKind, date: Date): PlanTotals {
  const period = periodMinutes(kind, date);
  let scheduled = 0;
  for (const item of items) {
    const goal = goalOf(item, kind);
    if (typeof goal === 'number' && Number.isFinite(goal)) scheduled += goal;
  }
  return { scheduled, free: period - scheduled, period };
}

export interface PlanSlice {
  key: string;
  name: string;
  minutes: number;
  colors: string[];
}

/** The colours of the areas a row counts toward; the default blue when none is known. */
export function areaColors(
  item: Pick<PlanItem, 'assignments'>,
  areas: readonly Pick<Area, 'id' | 'color'>[],
): string[] {
  const colors: string[] = [];
  for (const assignment of item.assignments ?? []) {
    const color = areas.find((area) => area.id === assignment.area_id)?.color;
    if (color) colors.push(color);
  }
  return colors.length > 0 ? colors : [DEFAULT_ITEM_COLOR];
}

/** One slice per row with a goal above 0, in row order, then the free time when there is any. */
export function planSlices(
  items: readonly PlanItem[],
  kind: PlanKind,
  date: Date,
  areas: readonly Pick<Area, 'id' | 'color'>[],
): PlanSlice[] {
  const slices: PlanSlice[] = [];
  for (const item of items) {
    const goal = goalOf(item, kind);
    if (typeof goal !== 'number' || !Number.isFinite(goal) || goal <= 0) continue;
    slices.push({
      key: `activity-${item.id}`,
      name: item.name,
      minutes: goal,
      colors: areaColors(item, areas),
    });
  }
  const { free } = planTotals(items, kind, date);
  if (free > 0)
    slices.push({ key: 'free', name: 'Free Time', minutes: free, colors: [FREE_TIME_COLOR] });
  return slices;
}

/** The first day of the week that holds `date`, by the user's week start. */
export function weekStartOf(date: Date, weekStartDay: number): Date {
  return startOfWeek(date, { weekStartsOn: (weekStartDay % 7) as WeekStart });
}

/**
 * The week's number, counted in weeks that begin on Sunday with week 1 holding 1 January. It is
 * taken from the first day of the range on screen, so a range never carries two numbers.
 */
export function weekNumber(date: Date, weekStartDay: number): number {
  return getWeek(weekStartOf(date, weekStartDay), { weekStartsOn: 0, firstWeekContainsDate: 1 });
}

export function stepPlanDate(kind: PlanKind, date: Date, direction: 1 | -1): Date {
  if (kind === 'daily') return addDays(date, direction);
  if (kind === 'weekly') return addWeeks(date, direction);
  return addMonths(date, direction);
}

/** Whether the selected period is the current one (its return button is disabled then). */
export function isCurrentPeriod(
  kind: PlanKind,
  date: Date,
  now: Date,
  weekStartDay: number,
): boolean {
  if (kind === 'daily') return isSameDay(date, now);
  if (kind === 'weekly')
    return isSameDay(weekStartOf(date, weekStartDay), weekStartOf(now, weekStartDay));
  return isSameMonth(date, now);
}

/** The starting day from "?date=yyyy-MM-dd"; today for anything else. */
export function readPlanDate(params: URLSearchParams, now: Date): Date {
  const value = params.get('date');
  if (value !== null && isDayKey(value)) return parseDayKey(value);
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

export interface DayFollow {
  /** The daily view follows the calendar: after midnight it moves on to the new day. */
  following: boolean;
  /** The day key that was today at the last check. */
  lastToday: string;
}

/**
 * The daily view's check, every few seconds: while following, a selection still on the day that
 * was today moves to the new day once midnight has passed. Returns the day key to show instead,
 * or null to stay.
 */
export function dayAfterCheck(
  follow: DayFollow,
  selectedKey: string,
  todayKey: string,
): string | null {
  if (!follow.following || todayKey === follow.lastToday) return null;
  return selectedKey === follow.lastToday ? todayKey : null;
}
