import { describe, expect, it } from 'vitest';

import type { ActivityGoal } from '@/core/records';

import { formatDuration, formatGoalSummary, formatHoursMinutes } from './goal-text';

const weekly = (schedule: Record<string, number>): ActivityGoal => ({
  goalType: 'minimum',
  targetMinutes: 0,
  periodType: 'weekly',
  customSchedule: { type: 'weekly', schedule },
});

const monthly = (schedule: Record<string, number>): ActivityGoal => ({
  goalType: 'minimum',
  targetMinutes: 0,
  periodType: 'monthly',
  customSchedule: { type: 'monthly', schedule },
});

describe('goal chip text', () => {
  it.each<[string, ActivityGoal, string]>([
    // The service's sample goals.
    [
      'Deep Work',
      { goalType: 'minimum', targetMinutes: 180, periodType: 'workday' },
      'Min 3h/workday',
    ],
    [
      'Meetings',
      { goalType: 'maximum', targetMinutes: 90, periodType: 'workday' },
      'Max 1h 30m/workday',
    ],
    [
      'Exercise',
      weekly({ monday: 45, wednesday: 45, friday: 45 }),
      'Min 2h 15m/week (MON/WED/FRI)',
    ],
    ['Reading', { goalType: 'minimum', targetMinutes: 30, periodType: 'daily' }, 'Min 30m/day'],
    [
      'Guitar',
      { goalType: 'exact', targetMinutes: 20, periodType: 'weekend' },
      'Target 20m/weekend',
    ],
    // The cases a person meets on the settings screen.
    [
      'exact daily',
      { goalType: 'exact', targetMinutes: 90, periodType: 'daily' },
      'Target 1h 30m/day',
    ],
    ['dates 1 and 15', monthly({ '1': 30, '15': 30 }), 'Min 1h/month (1/15)'],
    ['four dates', monthly({ '1': 30, '2': 30, '3': 30, '4': 30 }), 'Min 2h/month (4 dates)'],
    ['last day', monthly({ last: 60, '15': 30, '1': 30 }), 'Min 2h/month (1/15/last)'],
    ['ticked at 0', weekly({ monday: 150, tuesday: 0, wednesday: 0 }), 'Min 2h 30m/week (MON)'],
    [
      'weekdays in calendar order whatever the service wrote',
      weekly({ sunday: 30, wednesday: 60, monday: 60 }),
      'Min 2h 30m/week (MON/WED/SUN)',
    ],
    ['unknown keys are left out', weekly({ funday: 600, monday: 30 }), 'Min 30m/week (MON)'],
    [
      'weekly without schedule',
      { goalType: 'maximum', targetMinutes: 600, periodType: 'weekly' },
      'Max 10h/week',
    ],
    [
      'monthly without schedule',
      { goalType: 'minimum', targetMinutes: 45, periodType: 'monthly' },
      'Min 45m/month',
    ],
    ['zero', { goalType: 'minimum', targetMinutes: 0, periodType: 'daily' }, 'Min 0m/day'],
  ])('%s', (_name, goal, text) => {
    expect(formatGoalSummary(goal)).toBe(text);
  });

  it('writes durations both ways', () => {
    expect(formatDuration(45)).toBe('45m');
    expect(formatDuration(120)).toBe('2h');
    expect(formatDuration(150)).toBe('2h 30m');
    expect(formatHoursMinutes(0)).toBe('0h 0m');
    expect(formatHoursMinutes(60)).toBe('1h 0m');
  });
});
