import { describe, expect, it } from 'vitest';

import type { GoalType, HistoryPoint, StatisticsHistory } from '@/core/records';

import {
  axisTicks,
  chartMax,
  EMPTY_AXIS_MAX,
  goalMet,
  hasGoal,
  newerOffset,
  sanitizeHistory,
  summarize,
  trendLine,
  trendOf,
  zoomIn,
  zoomOut,
} from './history-model';

function point(minutes: number, goal: number | null = null): HistoryPoint {
  return {
    start_date: '2026-03-02',
    end_date: '2026-03-02',
    period_label: 'Mar 2',
    minutes,
    goal_minutes: goal,
  };
}

function history(goalType: GoalType | null, points: HistoryPoint[]): StatisticsHistory {
  return { goal_type: goalType, data_points: points };
}

describe('goal judgement', () => {
  it.each<[GoalType, number, number, boolean]>([
    ['minimum', 60, 60, true],
    ['minimum', 60, 59, false],
    ['maximum', 60, 60, true],
    ['maximum', 60, 61, false],
    ['exact', 60, 53, false],
    ['exact', 60, 54, true],
    ['exact', 60, 60, true],
    ['exact', 60, 66, true],
    ['exact', 60, 67, false],
    // An exact goal of nothing is met by nothing and only by nothing (no division by zero).
    ['exact', 0, 0, true],
    ['exact', 0, 1, false],
    ['minimum', 0, 0, true],
    ['maximum', 0, 1, false],
  ])('%s goal %i with %i minutes: met %s', (type, goal, minutes, met) => {
    expect(goalMet(type, minutes, goal)).toBe(met);
  });

  it('judges nothing without a goal type or a goal', () => {
    expect(goalMet(null, 60, 60)).toBeNull();
    expect(goalMet('minimum', 60, null)).toBeNull();
  });

  it('draws goal decorations only with a type and some point that has a goal', () => {
    expect(hasGoal(history('minimum', [point(1), point(2, 30)]))).toBe(true);
    expect(hasGoal(history('minimum', [point(1), point(2)]))).toBe(false);
    expect(hasGoal(history(null, [point(1, 30)]))).toBe(false);
  });
});

describe('chart maximum', () => {
  it.each<[string, StatisticsHistory, number]>([
    ['1.3 × the largest minutes', history(null, [point(100), point(50)]), 130],
    ['1.3 × a goal above the minutes', history('minimum', [point(50, 200)]), 260],
    ['exact: 1.15 × 1.1 × the goal', history('exact', [point(10, 100)]), 1.15 * 110],
    ['exact: 1.15 × the minutes above the zone', history('exact', [point(300, 100)]), 345],
    ['all zero: an hour', history(null, [point(0), point(0)]), EMPTY_AXIS_MAX],
    ['exact goal of 0 with no time: an hour', history('exact', [point(0, 0)]), EMPTY_AXIS_MAX],
    ['no points: an hour', history(null, []), EMPTY_AXIS_MAX],
  ])('%s', (_name, input, expected) => {
    expect(chartMax(input)).toBeCloseTo(expected, 6);
  });

  it('has ticks from 0 past the maximum, even for an all-zero series', () => {
    for (const max of [0, 1, 60, 130, 1000, 100_000]) {
      const ticks = axisTicks(max);
      expect(ticks[0]).toBe(0);
      expect(ticks.at(-1) ?? -1).toBeGreaterThanOrEqual(max);
      expect(ticks.length).toBeGreaterThan(1);
      expect(ticks.length).toBeLessThan(12);
    }
  });
});

describe('trend line', () => {
  it('is absent at smoothness 0', () => {
    expect(trendLine([1, 2, 3], 0)).toBeNull();
  });

  it('mixes neighbours by about 0.004 at smoothness 1', () => {
    const smoothed = trendLine([0, 100, 0], 1) ?? [];
    const w = Math.exp(-1 / (2 * 0.09));
    expect(w).toBeCloseTo(0.00386, 4);
    expect(smoothed[1]).toBeCloseTo(100 / (1 + 2 * w), 6);
    // At the ends the missing neighbour's weight is left out of both sums.
    expect(smoothed[0]).toBeCloseTo((100 * w) / (1 + w), 6);
  });

  it('keeps a constant series constant, ends included', () => {
    expect((trendLine([5, 5, 5, 5, 5], 10) ?? []).every((v) => Math.abs(v - 5) < 1e-9)).toBe(true);
  });
});

describe('summary', () => {
  it.each<[number[], string]>([
    [[10, 10, 10, 100, 100], 'Stable'],
    [[0, 0, 0, 0, 500], 'Stable'],
    [[10, 10, 10, 12, 12, 12], 'Up'],
    [[10, 10, 10, 11, 11, 11], 'Stable'],
    [[10, 10, 10, 8, 8, 8], 'Down'],
    [[10, 10, 10, 9, 9, 9], 'Stable'],
    [[0, 0, 0, 0, 0, 0], 'Stable'],
    [[0, 0, 0, 1, 1, 1], 'Up'],
  ])('%j reads %s', (values, trend) => {
    expect(trendOf(values)).toBe(trend);
  });

  it('sums, averages and finds the largest; nothing gives zeros', () => {
    expect(summarize([point(30), point(90), point(0)])).toEqual({
      total: 120,
      average: 40,
      max: 90,
      trend: 'Stable',
    });
    expect(summarize([])).toEqual({ total: 0, average: 0, max: 0, trend: 'Stable' });
  });
});

describe('zoom and paging', () => {
  it.each([
    ['out', 58, 60],
    ['out', 60, 60],
    ['out', 30, 34],
    ['in', 6, 4],
    ['in', 4, 4],
  ] as const)('zoom %s from %i gives %i', (direction, count, expected) => {
    expect((direction === 'out' ? zoomOut : zoomIn)(count)).toBe(expected);
  });

  it('never pages newer than the current period', () => {
    expect(newerOffset(12, 30)).toBe(0);
    expect(newerOffset(60, 30)).toBe(30);
  });
});

describe('bad answers', () => {
  it('turns negative, missing and unreadable numbers into drawable ones', () => {
    const bad = {
      goal_type: 'sometimes',
      data_points: [
        { ...point(-5), goal_minutes: Number.NaN },
        { ...point(0), minutes: 'x' },
      ],
    } as unknown as StatisticsHistory;
    const clean = sanitizeHistory(bad);
    expect(clean.goal_type).toBeNull();
    expect(clean.data_points.map((p) => [p.minutes, p.goal_minutes])).toEqual([
      [0, null],
      [0, null],
    ]);
    expect(chartMax(clean)).toBe(EMPTY_AXIS_MAX);
  });
});
