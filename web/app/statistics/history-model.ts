import type { GoalType, HistoryPeriodType, HistoryPoint, StatisticsHistory } from '@/core/records';

export const DEFAULT_COUNTS: Readonly<Record<HistoryPeriodType, number>> = {
  day: 30,
  week: 12,
  month: 12,
};
export const MIN_COUNT = 4;
export const MAX_COUNT = 60;
export const ZOOM_STEP = 4;
export const MAX_SMOOTHNESS = 10;

export const GRANULARITIES: readonly { value: HistoryPeriodType; label: string }[] = [
  { value: 'day', label: 'Days' },
  { value: 'week', label: 'Weeks' },
  { value: 'month', label: 'Months' },
];

export const GOAL_BADGES: Readonly<Record<GoalType, string>> = {
  minimum: 'Min',
  maximum: 'Max',
  exact: 'Exact',
};

export const GOAL_NAMES: Readonly<Record<GoalType, string>> = {
  minimum: 'Minimum',
  maximum: 'Maximum',
  exact: 'Exact',
};

/** Axis fallback for a series with nothing in it: an hour reads better than a flat line at 0. */
export const EMPTY_AXIS_MAX = 60;

export function zoomOut(count: number): number {
  return Math.min(MAX_COUNT, count + ZOOM_STEP);
}

export function zoomIn(count: number): number {
  return Math.max(MIN_COUNT, count - ZOOM_STEP);
}

export function olderOffset(offset: number, count: number): number {
  return offset + count;
}

export function newerOffset(offset: number, count: number): number {
  return Math.max(0, offset - count);
}

/**
 * Whether a point meets its goal; null where no goal applies. An exact goal is met within 10 %
 * either side, and an exact goal of 0 only by 0 minutes.
 */
export function goalMet(
  goalType: GoalType | null,
  minutes: number,
  goal: number | null,
): boolean | null {
  if (goalType === null || goal === null || !Number.isFinite(goal)) return null;
  switch (goalType) {
    case 'minimum':
      return minutes >= goal;
    case 'maximum':
      return minutes <= goal;
    case 'exact':
      if (goal === 0) return minutes === 0;
      // |minutes / goal × 100 − 100| ≤ 10, without the rounding error of the division.
      return Math.abs(minutes - goal) * 10 <= goal;
  }
}

/** A history with a goal to draw: a goal type and at least one point that has a goal. */
export function hasGoal(history: StatisticsHistory | null): boolean {
  return (
    history !== null &&
    history.goal_type !== null &&
    history.data_points.some((point) => point.goal_minutes !== null)
  );
}

/** The top of the y axis: room above the values, and a sensible hour when everything is 0. */
export function chartMax(history: StatisticsHistory): number {
  let largest = 0;
  for (const point of history.data_points) {
    largest = Math.max(largest, point.minutes, point.goal_minutes ?? 0);
  }
  let max: number;
  if (history.goal_type === 'exact') {
    const firstGoal = history.data_points.find((point) => point.goal_minutes !== null);
    max = 1.15 * Math.max(largest, 1.1 * (firstGoal?.goal_minutes ?? 0));
  } else {
    max = 1.3 * largest;
  }
  return max > 0 ? max : EMPTY_AXIS_MAX;
}

const TICK_STEPS = [5, 10, 15, 30, 60, 120, 180, 240, 360, 480, 720, 1440, 2880, 7200, 14400];

/** Round-number ticks from 0 to at least `max`, about five of them. */
export function axisTicks(max: number, wanted = 5): number[] {
  const top = max > 0 ? max : EMPTY_AXIS_MAX;
  const step =
    TICK_STEPS.find((candidate) => top / candidate <= wanted) ??
    Math.ceil(top / wanted / 1440) * 1440;
  const ticks: number[] = [];
  for (let value = 0; value < top + step; value += step) {
    ticks.push(value);
    if (value >= top) break;
  }
  return ticks;
}

/**
 * Gaussian smoothing with sigma 0.3 × smoothness; weights of points beyond either end are left out
 * of both sums, so the ends are not pulled towards 0. Smoothness 0 gives no trend.
 */
export function trendLine(values: readonly number[], smoothness: number): number[] | null {
  if (!(smoothness > 0) || values.length === 0) return null;
  const sigma = 0.3 * smoothness;
  const radius = Math.ceil(sigma * 3);
  const weights: number[] = [];
  for (let k = -radius; k <= radius; k += 1) {
    weights.push(Math.exp(-(k * k) / (2 * sigma * sigma)));
  }
  return values.map((_, index) => {
    let sum = 0;
    let weightSum = 0;
    for (let k = -radius; k <= radius; k += 1) {
      const at = index + k;
      if (at < 0 || at >= values.length) continue;
      const weight = weights[k + radius] as number;
      sum += (values[at] as number) * weight;
      weightSum += weight;
    }
    return weightSum > 0 ? sum / weightSum : 0;
  });
}

export type Trend = 'Up' | 'Down' | 'Stable';

export interface HistorySummary {
  total: number;
  average: number;
  max: number;
  trend: Trend;
}

function mean(values: readonly number[]): number {
  return values.reduce((sum, value) => sum + value, 0) / values.length;
}

/** With six points or more, the last three against the first three; "Stable" otherwise. */
export function trendOf(values: readonly number[]): Trend {
  if (values.length < 6) return 'Stable';
  const first = mean(values.slice(0, 3));
  const last = mean(values.slice(-3));
  if (last > 1.1 * first) return 'Up';
  if (last < 0.9 * first) return 'Down';
  return 'Stable';
}

export function summarize(points: readonly Pick<HistoryPoint, 'minutes'>[]): HistorySummary {
  const values = points.map((point) => point.minutes);
  const total = values.reduce((sum, value) => sum + value, 0);
  return {
    total,
    average: values.length > 0 ? total / values.length : 0,
    max: values.length > 0 ? Math.max(...values) : 0,
    trend: trendOf(values),
  };
}

/** Minutes that are missing or below zero count as 0; a goal that is not a number as none. */
export function sanitizeHistory(history: StatisticsHistory): StatisticsHistory {
  const goalType =
    history.goal_type === 'minimum' ||
    history.goal_type === 'maximum' ||
    history.goal_type === 'exact'
      ? history.goal_type
      : null;
  const points = Array.isArray(history.data_points) ? history.data_points : [];
  return {
    goal_type: goalType,
    data_points: points.map((point) => ({
      ...point,
      period_label: String(point.period_label ?? ''),
      minutes:
        typeof point.minutes === 'number' && Number.isFinite(point.minutes)
          ? Math.max(0, point.minutes)
          : 0,
      goal_minutes:
        typeof point.goal_minutes === 'number' && Number.isFinite(point.goal_minutes)
          ? Math.max(0, point.goal_minutes)
          : null,
    })),
  };
}
