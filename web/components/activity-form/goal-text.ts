import type { ActivityGoal, CustomSchedule, GoalPeriodType, GoalType } from '@/core/records';

/** Weekday keys of a weekly schedule, in the order every list of them is shown. */
export const WEEKDAYS = [
  'monday',
  'tuesday',
  'wednesday',
  'thursday',
  'friday',
  'saturday',
  'sunday',
] as const;
export type Weekday = (typeof WEEKDAYS)[number];

/** Keys of a monthly schedule: the dates 1 to 31, then "last" (the month's last day). */
export const MONTH_KEYS: readonly string[] = [
  ...Array.from({ length: 31 }, (_, index) => String(index + 1)),
  'last',
];

/** The most minutes one day's goal may ask for. */
export const MAX_DAY_MINUTES = 1440;

const GOAL_LABELS: Record<GoalType, string> = { minimum: 'Min', maximum: 'Max', exact: 'Target' };

const PERIOD_UNITS: Record<GoalPeriodType, string> = {
  daily: 'day',
  workday: 'workday',
  weekend: 'weekend',
  weekly: 'week',
  monthly: 'month',
};

/** "45m", "0m", "2h", "2h 30m". */
export function formatDuration(totalMinutes: number): string {
  const whole = Number.isFinite(totalMinutes) ? Math.max(0, Math.round(totalMinutes)) : 0;
  const hours = Math.floor(whole / 60);
  const minutes = whole % 60;
  if (hours === 0) return `${minutes}m`;
  return minutes === 0 ? `${hours}h` : `${hours}h ${minutes}m`;
}

/** "0h 0m", "2h 30m": always both parts (the schedules' "Total:" line). */
export function formatHoursMinutes(totalMinutes: number): string {
  const whole = Number.isFinite(totalMinutes) ? Math.max(0, Math.round(totalMinutes)) : 0;
  return `${Math.floor(whole / 60)}h ${whole % 60}m`;
}

function minutesOf(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
}

/** A schedule's known keys in display order; anything else the service wrote is left out. */
export function scheduleKeys(type: CustomSchedule['type']): readonly string[] {
  return type === 'weekly' ? WEEKDAYS : MONTH_KEYS;
}

/** The sum of a schedule's known keys, in minutes. */
export function scheduleTotal(custom: CustomSchedule): number {
  const schedule = custom.schedule ?? {};
  return scheduleKeys(custom.type).reduce((sum, key) => sum + minutesOf(schedule[key]), 0);
}

/** The known keys whose value is above 0, in display order (Monday first; dates, then "last"). */
export function scheduledKeys(custom: CustomSchedule): string[] {
  const schedule = custom.schedule ?? {};
  return scheduleKeys(custom.type).filter((key) => minutesOf(schedule[key]) > 0);
}

/**
 * The goal chip of an activity row: "Min 2h 30m/week (MON/WED)", "Min 1h/month (1/15/last)",
 * "Min 2h/month (4 dates)", "Target 1h 30m/day".
 */
export function formatGoalSummary(goal: ActivityGoal): string {
  const label = GOAL_LABELS[goal.goalType] ?? GOAL_LABELS.minimum;
  const custom = goal.customSchedule;
  if (goal.periodType === 'weekly' && custom?.type === 'weekly') {
    const days = scheduledKeys(custom).map((day) => day.slice(0, 3).toUpperCase());
    return `${label} ${formatDuration(scheduleTotal(custom))}/week (${days.join('/')})`;
  }
  if (goal.periodType === 'monthly' && custom?.type === 'monthly') {
    const dates = scheduledKeys(custom);
    const list = dates.length <= 3 ? dates.join('/') : `${dates.length} dates`;
    return `${label} ${formatDuration(scheduleTotal(custom))}/month (${list})`;
  }
  const unit = PERIOD_UNITS[goal.periodType] ?? PERIOD_UNITS.daily;
  return `${label} ${formatDuration(goal.targetMinutes)}/${unit}`;
}
