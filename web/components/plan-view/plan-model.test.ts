import { addDays } from 'date-fns';
import { describe, expect, it } from 'vitest';

import type { PlanItem } from '@/core/records';

import {
  dayAfterCheck,
  formatGoalDuration,
  planSlices,
  planTotals,
  readPlanDate,
  weekNumber,
  weekStartOf,
} from './plan-model';

function row(id: number, goals: Partial<PlanItem> = {}, areaIds: number[] = []): PlanItem {
  return {
    id,
    name: `A${id}`,
    icon: null,
    icon_color: null,
    parent_id: null,
    assignments: areaIds.map((area_id) => ({ area_id, percentage: 100 / areaIds.length })),
    ...goals,
  };
}

describe('goal durations', () => {
  it.each([
    [45, '45m'],
    [0, '0m'],
    [120, '2h'],
    [150, '2h 30m'],
    [-150, '-2h 30m'],
    [null, 'No goal'],
    [undefined, 'No goal'],
    [Number.NaN, 'No goal'],
  ])('%s reads %s', (value, text) => {
    expect(formatGoalDuration(value)).toBe(text);
  });
});

describe('plan totals', () => {
  it.each([
    [
      'a week of 2,400 minutes',
      'weekly' as const,
      new Date(2026, 2, 4),
      [row(1, { weeklyGoalMinutes: 1400 }), row(2, { weeklyGoalMinutes: 1000 })],
      { scheduled: 2400, free: 7680, period: 10080 },
    ],
    [
      'February 2028, nothing planned',
      'monthly' as const,
      new Date(2028, 1, 10),
      [],
      { scheduled: 0, free: 696 * 60, period: 696 * 60 },
    ],
    [
      'a day planned beyond its hours',
      'daily' as const,
      new Date(2026, 2, 4),
      [row(1, { dailyGoalMinutes: 1000 }), row(2, { dailyGoalMinutes: 600 })],
      { scheduled: 1600, free: -160, period: 1440 },
    ],
    [
      'rows without a usable goal',
      'weekly' as const,
      new Date(2026, 2, 4),
      [row(1, { weeklyGoalMinutes: null }), row(2), row(3, { weeklyGoalMinutes: 60 })],
      { scheduled: 60, free: 10020, period: 10080 },
    ],
  ])('%s', (_name, kind, date, items, totals) => {
    expect(planTotals(items, kind, date)).toEqual(totals);
  });

  it('reads 40h scheduled, 128h free and 168h for 2,400 minutes of a week', () => {
    const totals = planTotals([row(1, { weeklyGoalMinutes: 2400 })], 'weekly', new Date());
    expect([totals.scheduled, totals.free, totals.period].map(formatGoalDuration)).toEqual([
      '40h',
      '128h',
      '168h',
    ]);
  });
});

describe('plan slices', () => {
  const areas = [
    { id: 1, color: '#ff0000' },
    { id: 2, color: '#00ff00' },
    { id: 3, color: null },
  ];

  it('gives rows above 0 their area colours, then the free time', () => {
    const slices = planSlices(
      [
        row(1, { weeklyGoalMinutes: 600 }, [1, 2]),
        row(2, { weeklyGoalMinutes: 0 }, [1]),
        row(3, { weeklyGoalMinutes: 60 }, [3]),
        row(4, { weeklyGoalMinutes: 60 }, [1]),
      ],
      'weekly',
      new Date(2026, 2, 4),
      areas,
    );
    expect(slices.map((slice) => [slice.name, slice.minutes, slice.colors])).toEqual([
      ['A1', 600, ['#ff0000', '#00ff00']],
      ['A3', 60, ['#3b82f6']],
      ['A4', 60, ['#ff0000']],
      ['Free Time', 10080 - 720, ['#e5e7eb']],
    ]);
  });

  it('has no free slice when the goals fill the period or more', () => {
    const slices = planSlices([row(1, { dailyGoalMinutes: 1500 })], 'daily', new Date(), []);
    expect(slices.map((slice) => slice.name)).toEqual(['A1']);
  });
});

describe('week numbers', () => {
  // Sunday 4 January 2026 to Saturday 10 January 2026 is week 2 of 2026 counted from Sundays.
  it.each([
    ['Monday start, on the Sunday that ends the range', new Date(2026, 0, 11), 1, 2],
    ['Monday start, on its Monday', new Date(2026, 0, 5), 1, 2],
    ['Sunday start, on the same Sunday', new Date(2026, 0, 11), 0, 3],
    ['Monday start, the range over New Year', new Date(2026, 0, 1), 1, 1],
    ['Saturday start', new Date(2026, 0, 9), 6, 1],
  ])('%s', (_name, date, weekStart, number) => {
    expect(weekNumber(date, weekStart)).toBe(number);
  });

  it('gives every day of a shown range the same number, whatever the week start', () => {
    for (const weekStart of [0, 1, 3, 6]) {
      const first = weekStartOf(new Date(2026, 11, 30), weekStart);
      const days = Array.from({ length: 7 }, (_, day) => addDays(first, day));
      expect(new Set(days.map((day) => weekNumber(day, weekStart))).size).toBe(1);
    }
  });
});

describe('the daily view over midnight', () => {
  it.each([
    ['following, after midnight', true, '2026-03-04', '2026-03-05', '2026-03-05'],
    ['following, before midnight', true, '2026-03-04', '2026-03-04', null],
    ['moved back with previous', false, '2026-03-04', '2026-03-05', null],
  ])('%s', (_name, following, selected, today, expected) => {
    expect(dayAfterCheck({ following, lastToday: '2026-03-04' }, selected, today)).toBe(expected);
  });
});

describe('address', () => {
  const now = new Date(2026, 4, 13, 9, 30);
  it.each([
    ['date=2026-02-03', new Date(2026, 1, 3)],
    ['date=2026-02-30', new Date(2026, 4, 13)],
    ['date=soon', new Date(2026, 4, 13)],
    ['', new Date(2026, 4, 13)],
  ])('%j', (query, expected) => {
    expect(readPlanDate(new URLSearchParams(query), now)).toEqual(expected);
  });
});
