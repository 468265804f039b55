import { describe, expect, it } from 'vitest';

import type { ActivityGoal } from '@/core/records';

import {
  formatClock,
  formatGoalMinutes,
  formatTrackedDuration,
  goalProgress,
  goalTargetForDate,
} from './goal';

describe('formatClock', () => {
  it.each([
    [0, '0:00'],
    [-5, '0:00'],
    [9, '0:09'],
    [309, '5:09'],
    [3599, '59:59'],
    [3600, '1:00:00'],
    [3909, '1:05:09'],
    [36_000 + 61, '10:01:01'],
  ])('%d seconds read %s', (seconds, text) => {
    expect(formatClock(seconds)).toBe(text);
  });
});

describe('formatGoalMinutes', () => {
  it.each([
    [45, '45m'],
    [0, '0m'],
    [60, '1h'],
    [120, '2h'],
    [90, '1h 30m'],
    [1441, '24h 1m'],
  ])('%d minutes read %s', (minutes, text) => {
    expect(formatGoalMinutes(minutes)).toBe(text);
  });
});

describe('formatTrackedDuration', () => {
  it.each([
    [45, '45s'],
    [120, '2m 0s'],
    [3605, '1h 0m 5s'],
    [0, '0s'],
  ])('%d seconds read %s', (seconds, text) => {
    expect(formatTrackedDuration(seconds)).toBe(text);
  });
});

const goal = (fields: Partial<ActivityGoal>): ActivityGoal => ({
  goalType: 'minimum',
  targetMinutes: 60,
  periodType: 'daily',
  ...fields,
});

// 2026-04-27 is a Monday.
const day = (date: number, month = 4) => new Date(2026, month - 1, date, 15, 0);

describe('goalTargetForDate', () => {
  const weekly = goal({
    periodType: 'weekly',
    customSchedule: { type: 'weekly', schedule: { monday: 30, tuesday: 0, sunday: null } },
  });
  const only31 = goal({
    periodType: 'monthly',
    customSchedule: { type: 'monthly', schedule: { '31': 40 } },
  });
  const lastAndFirst = goal({
    periodType: 'monthly',
    customSchedule: { type: 'monthly', schedule: { '1': 10, last: 25, '30': 0, '31': 99 } },
  });

  it.each<[string, ActivityGoal | null, Date, number | null]>([
    ['no goal', null, day(27), null],
    ['daily', goal({}), day(26), 60],
    ['workday on Monday', goal({ periodType: 'workday' }), day(27), 60],
    ['workday on Saturday', goal({ periodType: 'workday' }), day(25), null],
    ['weekend on Sunday', goal({ periodType: 'weekend' }), day(26), 60],
    ['weekend on Friday', goal({ periodType: 'weekend' }), day(24), null],
    ['weekly, Monday scheduled', weekly, day(27), 30],
    ['weekly, Tuesday at 0', weekly, day(28), 0],
    ['weekly, Sunday null', weekly, day(26), 0],
    ['weekly, Wednesday missing', weekly, day(29), 0],
    ['weekly without its schedule', goal({ periodType: 'weekly' }), day(27), null],
    [
      'weekly with a monthly schedule',
      goal({ periodType: 'weekly', customSchedule: { type: 'monthly', schedule: { '1': 5 } } }),
      day(27),
      null,
    ],
    ['monthly "31" on 30 April', only31, day(30), 40],
    ['monthly "31" on 29 April', only31, day(29), 0],
    ['monthly "31" on 31 May', only31, day(31, 5), 40],
    ['monthly "31" on 30 May (not the last day)', only31, day(30, 5), 0],
    ['monthly "31" on 28 February', only31, day(28, 2), 40],
    ['monthly own day wins', lastAndFirst, day(1), 10],
    ['monthly "last" before later days', lastAndFirst, day(30), 25],
    ['unknown period type', goal({ periodType: 'yearly' as never }), day(27), null],
  ])('%s', (_name, value, date, expected) => {
    expect(goalTargetForDate(value, date)).toBe(expected);
  });
});

describe('goalProgress', () => {
  it.each([
    // tracked, target, type, fill, progress, status, applies
    [30, null, 'minimum', 0, 0, 'success', false],
    [5, 0, 'minimum', 100, 100, 'success', true],
    [5, 0, 'maximum', 100, 100, 'danger', true],
    [5, 0, 'exact', 100, 100, 'danger', true],
    [0, 0, 'maximum', 0, 0, 'success', true],
    [69, 100, 'minimum', 69, 69, 'danger', true],
    [70, 100, 'minimum', 70, 70, 'warning', true],
    [63, 90, 'minimum', 70, 70, 'warning', true],
    [100, 100, 'minimum', 100, 100, 'success', true],
    [150, 100, 'minimum', 100, 150, 'success', true],
    [100, 100, 'maximum', 100, 100, 'success', true],
    [101, 100, 'maximum', 100, 101, 'danger', true],
    [111, 100, 'exact', 100, 111, 'warning', true],
    [89, 100, 'exact', 89, 89, 'warning', true],
    [90, 100, 'exact', 90, 90, 'success', true],
    [99, 90, 'exact', 100, 110, 'success', true],
    [131, 100, 'exact', 100, 131, 'danger', true],
    [69, 100, 'exact', 69, 69, 'danger', true],
  ] as const)('%d of %s min (%s)', (tracked, target, type, fill, progress, status, applies) => {
    const result = goalProgress(tracked, target, type);
    expect(result.fillPercent).toBeCloseTo(fill, 9);
    expect(result.progressPercent).toBeCloseTo(progress, 9);
    expect(result.status).toBe(status);
    expect(result.applies).toBe(applies);
  });

  it('does not apply for an unknown goal type', () => {
    expect(goalProgress(10, 20, 'sometimes')).toMatchObject({ fillPercent: 0, applies: false });
  });
});
