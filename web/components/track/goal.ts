import type { ActivityGoal, GoalType } from '@/core/records';

export type GoalStatus = 'success' | 'warning' | 'danger';

export interface GoalProgress {
  /** 0 to 100: how much of the bar is filled. */
  fillPercent: number;
  /** Unbounded: 150 means half as much again as the target. */
  progressPercent: number;
  status: GoalStatus;
  applies: boolean;
}

/** Fill colours of a goal's progress; slate grey where there is no goal. */
export const GOAL_COLORS: Record<GoalStatus | 'none', string> = {
  success: '#22c55e',
  warning: '#eab308',
  danger: '#ef4444',
  none: '#94a3b8',
};

const WEEKDAY_NAMES = [
  'sunday',
  'monday',
  'tuesday',
  'wednesday',
  'thursday',
  'friday',
  'saturday',
] as const;

const LAST_SCHEDULED_DAY = 31;

function pad2(value: number): string {
  return value < 10 ? `0${value}` : String(value);
}

/** A running clock: "0:00", "5:09", "1:05:09". */
export function formatClock(totalSeconds: number): string {
  if (!(totalSeconds > 0)) return '0:00';
  const whole = Math.floor(totalSeconds);
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const seconds = whole % 60;
  return hours > 0 ? `${hours}:${pad2(minutes)}:${pad2(seconds)}` : `${minutes}:${pad2(seconds)}`;
}

/** A goal's size: "45m", "2h", "1h 30m". */
export function formatGoalMinutes(totalMinutes: number): string {
  const whole = Math.max(0, Math.round(totalMinutes));
  const hours = Math.floor(whole / 60);
  const minutes = whole % 60;
  if (hours === 0) return `${minutes}m`;
  if (minutes === 0) return `${hours}h`;
  return `${hours}h ${minutes}m`;
}

/** A tracked total spelled out: "45s", "2m 0s", "1h 0m 5s". */
export function formatTrackedDuration(totalSeconds: number): string {
  const whole = Math.max(0, Math.floor(totalSeconds));
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const seconds = whole % 60;
  const parts: string[] = [];
  if (hours > 0) parts.push(`${hours}h`);
  if (hours > 0 || minutes > 0) parts.push(`${minutes}m`);
  parts.push(`${seconds}s`);
  return parts.join(' ');
}

function positive(value: number | null | undefined): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0;
}

function daysInMonth(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth() + 1, 0).getDate();
}

/** The goal's target in minutes for the calendar day of `date`; null when it has none that day. */
export function goalTargetForDate(
  goal: ActivityGoal | null | undefined,
  date: Date,
): number | null {
  if (!goal) return null;
  const weekday = date.getDay();
  const isWeekend = weekday === 0 || weekday === 6;
  switch (goal.periodType) {
    case 'daily':
      return goal.targetMinutes;
    case 'workday':
      return isWeekend ? null : goal.targetMinutes;
    case 'weekend':
      return isWeekend ? goal.targetMinutes : null;
    case 'weekly': {
      const custom = goal.customSchedule;
      if (!custom || custom.type !== 'weekly') return null;
      const value = custom.schedule?.[WEEKDAY_NAMES[weekday] ?? ''];
      return positive(value) ? value : 0;
    }
    case 'monthly': {
      const custom = goal.customSchedule;
      if (!custom || custom.type !== 'monthly') return null;
      const schedule = custom.schedule ?? {};
      const day = date.getDate();
      const own = schedule[String(day)];
      if (positive(own)) return own;
      const length = daysInMonth(date);
      if (day === length) {
        const last = schedule.last;
        if (positive(last)) return last;
        // Dates the month does not have fall on its last day: the 31st counts on 30 April.
        for (let later = length + 1; later <= LAST_SCHEDULED_DAY; later += 1) {
          const value = schedule[String(later)];
          if (positive(value)) return value;
        }
      }
      return 0;
    }
    default:
      return null;
  }
}

/** Progress of `trackedMinutes` against a target, with the status colour the goal type calls for. */
export function goalProgress(
  trackedMinutes: number,
  target: number | null,
  goalType: GoalType | string | null | undefined,
): GoalProgress {
  if (target === null || target === undefined) {
    return { fillPercent: 0, progressPercent: 0, status: 'success', applies: false };
  }
  if (target === 0) {
    if (trackedMinutes > 0) {
      return {
        fillPercent: 100,
        progressPercent: 100,
        status: goalType === 'minimum' ? 'success' : 'danger',
        applies: true,
      };
    }
    return { fillPercent: 0, progressPercent: 0, status: 'success', applies: true };
  }
  // Multiply first: whole minutes over a whole target then land exactly on 70, 90, 110 ...
  const n = (trackedMinutes * 100) / target;
  const fillPercent = Math.min(100, n);
  switch (goalType) {
    case 'maximum':
      return {
        fillPercent,
        progressPercent: n,
        status: n > 100 ? 'danger' : 'success',
        applies: true,
      };
    case 'minimum':
      return {
        fillPercent,
        progressPercent: n,
        status: n >= 100 ? 'success' : n >= 70 ? 'warning' : 'danger',
        applies: true,
      };
    case 'exact': {
      const d = Math.abs(100 - n);
      return {
        fillPercent,
        progressPercent: n,
        status: d <= 10 ? 'success' : d <= 30 ? 'warning' : 'danger',
        applies: true,
      };
    }
    default:
      return { fillPercent: 0, progressPercent: n, status: 'success', applies: false };
  }
}
