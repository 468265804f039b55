import {
  addDays,
  addMonths,
  addYears,
  differenceInCalendarDays,
  isSameDay,
  isSameMonth,
  isSameYear,
  startOfDay,
  startOfQuarter,
  startOfWeek,
} from 'date-fns';

import { isDayKey, parseDayKey, toDayKey } from '@/core/calendar';
import {
  DEFAULT_ITEM_COLOR,
  type Activity,
  type Area,
  type DayKey,
  type StatisticsGroupBy,
  type StatisticsItem,
  type StatisticsPeriodType,
  type StatisticsQuery,
  type StatisticsResult,
} from '@/core/records';

export const PERIOD_TYPES: readonly StatisticsPeriodType[] = [
  'day',
  'week',
  'month',
  'quarter',
  'year',
  'custom',
];

/** "45m", "2h", "2h 5m": minutes rounded to the nearest whole; below zero reads as 0m. */
export function formatDuration(totalMinutes: number): string {
  const safe = Number.isFinite(totalMinutes) ? Math.max(0, totalMinutes) : 0;
  let hours = Math.floor(safe / 60);
  let minutes = Math.round(safe - hours * 60);
  if (minutes === 60) {
    hours += 1;
    minutes = 0;
  }
  if (hours === 0) return `${minutes}m`;
  if (minutes === 0) return `${hours}h`;
  return `${hours}h ${minutes}m`;
}

export function formatPercent(value: number): string {
  return `${(Number.isFinite(value) ? value : 0).toFixed(1)}%`;
}

// Period stepping

export function stepDate(date: Date, periodType: StatisticsPeriodType, direction: 1 | -1): Date {
  switch (periodType) {
    case 'day':
      return addDays(date, direction);
    case 'week':
      return addDays(date, 7 * direction);
    case 'month':
      return addMonths(date, direction);
    case 'quarter':
      return addMonths(date, 3 * direction);
    case 'year':
      return addYears(date, direction);
    case 'custom':
      return date;
  }
}

/** Whether the period of `date` holds today; "next" and "today" are disabled then. */
export function containsToday(
  date: Date,
  periodType: StatisticsPeriodType,
  now: Date,
  weekStartDay: number,
): boolean {
  switch (periodType) {
    case 'day':
      return isSameDay(date, now);
    case 'week': {
      const options = { weekStartsOn: (weekStartDay % 7) as 0 | 1 | 2 | 3 | 4 | 5 | 6 };
      return isSameDay(startOfWeek(date, options), startOfWeek(now, options));
    }
    case 'month':
      return isSameMonth(date, now);
    case 'quarter':
      return isSameDay(startOfQuarter(date), startOfQuarter(now));
    case 'year':
      return isSameYear(date, now);
    case 'custom':
      return false;
  }
}

// What the address may preset

export interface StatisticsAddress {
  periodType: StatisticsPeriodType;
  date: Date;
  customStart: Date | null;
  customEnd: Date | null;
  groupBy: StatisticsGroupBy;
}

function dayOf(value: string | null): Date | null {
  return value !== null && isDayKey(value) ? parseDayKey(value) : null;
}

/**
 * The screen's starting state from "?period=week&date=2026-03-02" (or "&start=…&end=…" for a
 * custom range, "&group=area"). Anything that does not parse falls back to the default, and an
 * end before its start is dropped rather than sent.
 */
export function readStatisticsAddress(params: URLSearchParams, now: Date): StatisticsAddress {
  const period = params.get('period');
  const periodType = PERIOD_TYPES.includes(period as StatisticsPeriodType)
    ? (period as StatisticsPeriodType)
    : 'day';
  const customStart = dayOf(params.get('start'));
  let customEnd = dayOf(params.get('end'));
  if (customStart && customEnd && customEnd < customStart) customEnd = null;
  return {
    periodType,
    date: dayOf(params.get('date')) ?? startOfDay(now),
    customStart,
    customEnd,
    groupBy: params.get('group') === 'area' ? 'area' : 'activity',
  };
}

/** The request for what the screen shows; null for a custom range still missing an end. */
export function statisticsQuery(
  selection: StatisticsAddress,
  weekStartDay: number,
): StatisticsQuery | null {
  const { periodType, groupBy, customStart, customEnd } = selection;
  if (periodType !== 'custom') {
    return { groupBy, periodType, date: toDayKey(selection.date), weekStartDay };
  }
  if (customStart === null || customEnd === null) return null;
  return {
    groupBy,
    periodType,
    startDate: toDayKey(customStart),
    endDate: toDayKey(customEnd),
    weekStartDay,
  };
}

// The answer, made safe to draw

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/**
 * The service's answer with every number usable by the charts: minutes and percentages that are
 * missing, negative or not numbers count as 0, and rows without time are left out of the pie.
 */
export function sanitizeResult(result: StatisticsResult): StatisticsResult {
  const items = (Array.isArray(result.items) ? result.items : [])
    .filter((item): item is StatisticsItem => typeof item === 'object' && item !== null)
    .map((item) => ({
      ...item,
      name: typeof item.name === 'string' ? item.name : String(item.name ?? ''),
      color: typeof item.color === 'string' && item.color !== '' ? item.color : DEFAULT_ITEM_COLOR,
      gradient_colors: Array.isArray(item.gradient_colors)
        ? item.gradient_colors.filter((c) => typeof c === 'string' && c !== '')
        : undefined,
      minutes: Math.max(0, finiteOr(item.minutes, 0)),
      percentage: Math.min(100, Math.max(0, finiteOr(item.percentage, 0))),
    }));
  return {
    period: {
      start: String(result.period?.start ?? ''),
      end: String(result.period?.end ?? ''),
      label: String(result.period?.label ?? ''),
    },
    total_minutes: Math.max(0, finiteOr(result.total_minutes, 0)),
    items,
  };
}

// Colours

/** The fill of an item: one colour, or several for a gradient. */
export function itemColors(item: Pick<StatisticsItem, 'color' | 'gradient_colors'>): string[] {
  const gradient = item.gradient_colors ?? [];
  if (gradient.length >= 2) return gradient;
  if (gradient.length === 1) return [gradient[0] as string];
  return [item.color || DEFAULT_ITEM_COLOR];
}

/** A bar's CSS background: a 135-degree gradient for several colours. */
export function barBackground(colors: readonly string[]): string {
  if (colors.length === 0) return DEFAULT_ITEM_COLOR;
  if (colors.length === 1) return colors[0] as string;
  return `linear-gradient(135deg, ${colors.join(', ')})`;
}

/** Gradient stops from 0 % to 100 %, evenly spread. */
export function gradientStops(colors: readonly string[]): { offset: string; color: string }[] {
  const last = Math.max(1, colors.length - 1);
  return colors.map((color, index) => ({ offset: `${(index / last) * 100}%`, color }));
}

// Share of the period

/**
 * The minutes the period has had so far: from the first day's midnight until now while the period
 * runs (or lies ahead), its whole days otherwise.
 */
export function periodLengthMinutes(start: DayKey, end: DayKey, now: Date): number {
  if (!isDayKey(start) || !isDayKey(end)) return 0;
  const first = parseDayKey(start);
  const last = parseDayKey(end);
  if (toDayKey(now) <= end) {
    return Math.max(0, Math.floor((now.getTime() - first.getTime()) / 60_000));
  }
  return Math.max(0, differenceInCalendarDays(last, first) + 1) * 1440;
}

export function periodShare(totalMinutes: number, lengthMinutes: number): number {
  if (!(lengthMinutes > 0)) return 0;
  return (totalMinutes / lengthMinutes) * 100;
}

/** "25.0% of 12h" */
export function shareText(result: StatisticsResult, now: Date): string {
  const length = periodLengthMinutes(result.period.start, result.period.end, now);
  return `${formatPercent(periodShare(result.total_minutes, length))} of ${formatDuration(length)}`;
}

// Activity tree

export interface TreeNode {
  id: number;
  name: string;
  icon: string | null;
  iconColor: string | null;
  colors: string[];
  ownMinutes: number;
  totalMinutes: number;
  percentage: number;
  depth: number;
  hasChildren: boolean;
  children: TreeNode[];
}

export interface TreeRow extends Omit<TreeNode, 'children'> {
  collapsed: boolean;
}

/**
 * The period's activities in their hierarchy, each with its own time and the time of everything
 * under it. Items of activities the list does not know (deleted meanwhile) stand at the top level
 * so their time is not hidden.
 */
export function buildActivityTree(
  result: StatisticsResult,
  activities: readonly Activity[],
  areas: readonly Pick<Area, 'id' | 'color'>[],
): TreeNode[] {
  const items = new Map(result.items.map((item) => [item.id, item]));
  const known = new Set(activities.map((activity) => activity.id));
  const byParent = new Map<number | null, Activity[]>();
  for (const activity of activities) {
    // A parent the list does not hold would leave its children unreachable.
    const parent =
      activity.parent_id !== null && known.has(activity.parent_id) ? activity.parent_id : null;
    const siblings = byParent.get(parent) ?? [];
    siblings.push(activity);
    byParent.set(parent, siblings);
  }
  const total = result.total_minutes;
  const percentOf = (minutes: number) => (total > 0 ? (minutes / total) * 100 : 0);
  const areaColor = new Map(areas.map((area) => [area.id, area.color ?? DEFAULT_ITEM_COLOR]));

  const colorsOf = (activity: Activity): string[] => {
    const item = items.get(activity.id);
    if (item) return itemColors(item);
    const colors = (activity.assignments ?? [])
      .map((assignment) => areaColor.get(assignment.area_id))
      .filter((color): color is string => color !== undefined);
    return colors.length > 0 ? colors : [DEFAULT_ITEM_COLOR];
  };

  const byTotal = (a: TreeNode, b: TreeNode) => b.totalMinutes - a.totalMinutes;

  const build = (activity: Activity, depth: number, path: Set<number>): TreeNode | null => {
    // A cycle in the parent links would recurse forever; the repeated activity is left out.
    if (path.has(activity.id)) return null;
    const inner = new Set(path).add(activity.id);
    const children = (byParent.get(activity.id) ?? [])
      .map((child) => build(child, depth + 1, inner))
      .filter((node): node is TreeNode => node !== null && node.totalMinutes > 0)
      .sort(byTotal);
    const ownMinutes = items.get(activity.id)?.minutes ?? 0;
    const totalMinutes = ownMinutes + children.reduce((sum, child) => sum + child.totalMinutes, 0);
    if (totalMinutes <= 0) return null;
    return {
      id: activity.id,
      name: activity.name,
      icon: activity.icon,
      iconColor: activity.icon_color,
      colors: colorsOf(activity),
      ownMinutes,
      totalMinutes,
      percentage: percentOf(totalMinutes),
      depth,
      hasChildren: children.length > 0,
      children,
    };
  };

  const roots = (byParent.get(null) ?? [])
    .map((activity) => build(activity, 0, new Set()))
    .filter((node): node is TreeNode => node !== null);
  for (const item of result.items) {
    if (known.has(item.id) || item.minutes <= 0) continue;
    roots.push({
      id: item.id,
      name: item.name,
      icon: item.icon ?? null,
      iconColor: item.icon_color ?? null,
      colors: itemColors(item),
      ownMinutes: item.minutes,
      totalMinutes: item.minutes,
      percentage: percentOf(item.minutes),
      depth: 0,
      hasChildren: false,
      children: [],
    });
  }
  return roots.sort(byTotal);
}

/** The tree listed depth first, without the children of collapsed nodes. */
export function flattenTree(nodes: readonly TreeNode[], collapsed: ReadonlySet<number>): TreeRow[] {
  const rows: TreeRow[] = [];
  const visit = (node: TreeNode) => {
    const { children, ...row } = node;
    const isCollapsed = collapsed.has(node.id);
    rows.push({ ...row, collapsed: isCollapsed });
    if (!isCollapsed) children.forEach(visit);
  };
  nodes.forEach(visit);
  return rows;
}

/** "(45m own)", "(sum)", or nothing when the node's time is all its own. */
export function treeRowNote(row: Pick<TreeRow, 'ownMinutes' | 'totalMinutes'>): string | null {
  if (row.totalMinutes <= row.ownMinutes) return null;
  return row.ownMinutes > 0 ? `(${formatDuration(row.ownMinutes)} own)` : '(sum)';
}

export function countLabel(count: number): string {
  return `${count} ${count === 1 ? 'item' : 'items'}`;
}

// Flat or tree list, remembered

export const ACTIVITY_VIEW_MODE_KEY = 'statistics-activity-view-mode';
export type ActivityViewMode = 'flat' | 'tree';

export function readActivityViewMode(): ActivityViewMode {
  try {
    return localStorage.getItem(ACTIVITY_VIEW_MODE_KEY) === 'tree' ? 'tree' : 'flat';
  } catch {
    return 'flat';
  }
}

export function writeActivityViewMode(mode: ActivityViewMode): void {
  try {
    localStorage.setItem(ACTIVITY_VIEW_MODE_KEY, mode);
  } catch {
    // A storage that refuses writes only costs the choice at the next start.
  }
}
