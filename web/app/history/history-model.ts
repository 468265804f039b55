/**
 * The history screen's rules as plain functions: the address and its modes, stepping through
 * periods, the days and weeks a period shows, how long an entry counts on a day, and totals.
 */
import {
  addDays,
  addMonths,
  addWeeks,
  addYears,
  isAfter,
  startOfDay,
  startOfMonth,
  startOfWeek,
  endOfMonth,
} from 'date-fns';

import { dayBounds, instantMs, type DayBounds } from '@/components/day-timeline';
import { isDayKey, parseDayKey, toDayKey, type WeekDay } from '@/core/calendar';
import type { DayKey, StatisticsItem, TimeEntry } from '@/core/records';

export const HISTORY_MODES = ['day', 'week', 'month', 'year'] as const;
export type HistoryMode = (typeof HISTORY_MODES)[number];

export const WEEK_GROUPINGS = ['none', 'day', 'week'] as const;
export const MONTH_GROUPINGS = ['none', 'day', 'week', 'month'] as const;
export const YEAR_GROUPINGS = ['week', 'month', 'year'] as const;
export type WeekGrouping = (typeof WEEK_GROUPINGS)[number];
export type MonthGrouping = (typeof MONTH_GROUPINGS)[number];
export type YearGrouping = (typeof YEAR_GROUPINGS)[number];

export const STORAGE_KEYS = {
  mode: 'history-view-mode',
  week: 'weekly-group-mode',
  month: 'monthly-group-mode',
  year: 'yearly-group-mode',
} as const;

export function parseMode(value: string | null | undefined): HistoryMode | null {
  return HISTORY_MODES.find((mode) => mode === value) ?? null;
}

function readStored<T extends string>(key: string, allowed: readonly T[], fallback: T): T {
  try {
    const value = window.localStorage.getItem(key);
    return allowed.find((option) => option === value) ?? fallback;
  } catch {
    return fallback;
  }
}

function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A full or blocked storage only forgets the choice.
  }
}

export const readStoredMode = () => readStored(STORAGE_KEYS.mode, HISTORY_MODES, 'day');
export const writeStoredMode = (mode: HistoryMode) => writeStored(STORAGE_KEYS.mode, mode);
export const readWeekGrouping = () => readStored(STORAGE_KEYS.week, WEEK_GROUPINGS, 'none');
export const readMonthGrouping = () => readStored(STORAGE_KEYS.month, MONTH_GROUPINGS, 'none');
export const readYearGrouping = () => readStored(STORAGE_KEYS.year, YEAR_GROUPINGS, 'month');
export const writeGrouping = (kind: 'week' | 'month' | 'year', value: string) =>
  writeStored(STORAGE_KEYS[kind], value);

/**
 * The day the address names: a real date up to today; anything else, including a date in the
 * future, is today.
 */
export function addressDate(value: string | null, today: Date): Date {
  if (!value || !isDayKey(value)) return startOfDay(today);
  const date = parseDayKey(value);
  return isAfter(date, startOfDay(today)) ? startOfDay(today) : date;
}

export function periodStart(mode: HistoryMode, date: Date, weekStart: WeekDay): Date {
  switch (mode) {
    case 'day':
      return startOfDay(date);
    case 'week':
      return startOfWeek(date, { weekStartsOn: weekStart });
    case 'month':
      return startOfMonth(date);
    case 'year':
      return new Date(date.getFullYear(), 0, 1);
  }
}

export function containsToday(
  mode: HistoryMode,
  date: Date,
  today: Date,
  weekStart: WeekDay,
): boolean {
  return (
    periodStart(mode, date, weekStart).getTime() === periodStart(mode, today, weekStart).getTime()
  );
}

/** "/history", "/history?date=2025-03-10", "/history?mode=week&date=…": the screen's address. */
export function canonicalAddress(
  mode: HistoryMode,
  date: Date,
  today: Date,
  weekStart: WeekDay,
): string {
  const params: string[] = [];
  if (mode !== 'day') params.push(`mode=${mode}`);
  if (!containsToday(mode, date, today, weekStart)) params.push(`date=${toDayKey(date)}`);
  return params.length > 0 ? `/history?${params.join('&')}` : '/history';
}

export function stepPeriod(mode: HistoryMode, date: Date, direction: 1 | -1): Date {
  switch (mode) {
    case 'day':
      return addDays(date, direction);
    case 'week':
      return addWeeks(date, direction);
    case 'month':
      return addMonths(date, direction);
    case 'year':
      return addYears(date, direction);
  }
}

/** The seven days of the locale's week containing `date`. */
export function weekDays(date: Date, weekStart: WeekDay): Date[] {
  const first = startOfWeek(date, { weekStartsOn: weekStart });
  return Array.from({ length: 7 }, (_, index) => addDays(first, index));
}

/** The days of the month containing `date`, cut into sections that begin on each Monday. */
export function monthSections(date: Date): Date[][] {
  const sections: Date[][] = [];
  const last = endOfMonth(date).getDate();
  for (let day = 1; day <= last; day += 1) {
    const current = new Date(date.getFullYear(), date.getMonth(), day);
    const section = sections[sections.length - 1];
    if (!section || current.getDay() === 1) sections.push([current]);
    else section.push(current);
  }
  return sections;
}

export interface YearPeriod {
  kind: 'week' | 'month' | 'year';
  start: Date;
  end: Date;
  /** The day sent to the statistics for this period. */
  key: DayKey;
}

/**
 * The sections of a year: its weeks (from the one holding 1 January), its months, or the year
 * itself, up to the current one for the current year.
 */
export function yearPeriods(
  year: number,
  grouping: YearGrouping,
  today: Date,
  weekStart: WeekDay,
): YearPeriod[] {
  const first = new Date(year, 0, 1);
  const yearEnd = new Date(year, 11, 31);
  const last = today.getFullYear() === year ? startOfDay(today) : yearEnd;
  if (grouping === 'year')
    return [{ kind: 'year', start: first, end: yearEnd, key: toDayKey(first) }];
  const periods: YearPeriod[] = [];
  if (grouping === 'month') {
    for (let month = 0; month <= last.getMonth(); month += 1) {
      const start = new Date(year, month, 1);
      periods.push({ kind: 'month', start, end: endOfMonth(start), key: toDayKey(start) });
    }
    return periods;
  }
  for (
    let start = startOfWeek(first, { weekStartsOn: weekStart });
    start <= last;
    start = addWeeks(start, 1)
  ) {
    periods.push({ kind: 'week', start, end: addDays(start, 6), key: toDayKey(start) });
  }
  return periods;
}

/**
 * Seconds an entry counts on a day: only its time within that day, and for the running entry
 * only up to now, so an entry across midnight is split between its days and never counted twice.
 */
export function secondsOnDay(entry: TimeEntry, day: DayKey, now: number): number {
  return secondsWithin(entry, dayBounds(day), now);
}

function secondsWithin(entry: TimeEntry, bounds: DayBounds | null, now: number): number {
  const start = instantMs(entry.start_time);
  if (!bounds || start === null) return 0;
  const running = entry.end_time === null;
  let end: number | null = running ? now : instantMs(entry.end_time);
  if (end === null) {
    if (typeof entry.duration !== 'number' || !Number.isFinite(entry.duration)) return 0;
    end = Math.max(start, bounds.start) + entry.duration * 60_000;
  }
  const from = Math.max(start, bounds.start);
  const to = Math.min(end, bounds.end + 1, running ? now : Number.POSITIVE_INFINITY);
  return Math.max(0, Math.floor((to - from) / 1000));
}

/** "1h 0m 5s", "5m 3s", "42s", or "—" for nothing. */
export function formatSeconds(total: number): string {
  const seconds = Math.max(0, Math.floor(Number.isFinite(total) ? total : 0));
  if (seconds === 0) return '—';
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  const s = seconds % 60;
  const parts: string[] = [];
  if (h > 0) parts.push(`${h}h`);
  if (h > 0 || m > 0) parts.push(`${m}m`);
  parts.push(`${s}s`);
  return parts.join(' ');
}

/** Statistics minutes (possibly fractional) in the same form. */
export function formatMinutes(minutes: number): string {
  const whole = Math.floor(minutes);
  return formatSeconds(whole * 60 + Math.round((minutes - whole) * 60));
}

export interface DayRow {
  day: DayKey;
  entry: TimeEntry;
  seconds: number;
}

/** The day's entries in start order with the seconds each counts on that day. */
export function dayRows(day: DayKey, entries: readonly TimeEntry[], now: number): DayRow[] {
  const bounds = dayBounds(day);
  const seen = new Set<number>();
  const rows: DayRow[] = [];
  for (const entry of entries) {
    if (seen.has(entry.id)) continue;
    seen.add(entry.id);
    rows.push({ day, entry, seconds: secondsWithin(entry, bounds, now) });
  }
  const startOf = (row: DayRow) =>
    instantMs(row.entry.today_start_time) ?? instantMs(row.entry.start_time) ?? 0;
  return rows.sort((a, b) => startOf(a) - startOf(b));
}

export interface ActivityGroup {
  activityId: number;
  name: string;
  icon: string | null;
  iconColor: string;
  seconds: number;
  count: number;
  running: boolean;
}

/** Rows summed by activity, largest first; an entry shown on two days counts once. */
export function groupByActivity(rows: readonly DayRow[]): ActivityGroup[] {
  const groups = new Map<number, ActivityGroup & { ids: Set<number> }>();
  for (const { entry, seconds } of rows) {
    let group = groups.get(entry.activity_id);
    if (!group) {
      group = {
        activityId: entry.activity_id,
        name: entry.activity_name,
        icon: entry.activity_icon,
        iconColor: entry.activity_icon_color ?? '#6b7280',
        seconds: 0,
        count: 0,
        running: false,
        ids: new Set(),
      };
      groups.set(entry.activity_id, group);
    }
    group.seconds += seconds;
    if (!group.ids.has(entry.id)) {
      group.ids.add(entry.id);
      group.count += 1;
    }
    if (entry.end_time === null) group.running = true;
  }
  return [...groups.values()]
    .map((group): ActivityGroup => ({
      activityId: group.activityId,
      name: group.name,
      icon: group.icon,
      iconColor: group.iconColor,
      seconds: group.seconds,
      count: group.count,
      running: group.running,
    }))
    .sort((a, b) => b.seconds - a.seconds);
}

export const sumSeconds = (rows: readonly { seconds: number }[]) =>
  rows.reduce((sum, row) => sum + row.seconds, 0);

export const sumMinutes = (items: readonly StatisticsItem[]) =>
  items.reduce((sum, item) => sum + (Number.isFinite(item.minutes) ? item.minutes : 0), 0);

/** Days up to today, the ones nearest today first: the order in which they are loaded. */
export function loadOrder(days: readonly Date[], today: Date): DayKey[] {
  const limit = startOfDay(today).getTime();
  return days
    .filter((day) => day.getTime() <= limit)
    .sort((a, b) => b.getTime() - a.getTime())
    .map((day) => toDayKey(day));
}
