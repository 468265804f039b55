import { describe, expect, it } from 'vitest';

import { toDayKey } from '@/core/calendar';
import type { TimeEntry } from '@/core/records';

import {
  addressDate,
  canonicalAddress,
  dayRows,
  formatMinutes,
  formatSeconds,
  groupByActivity,
  loadOrder,
  monthSections,
  secondsOnDay,
  sumSeconds,
  weekDays,
  yearPeriods,
} from './history-model';

const local = (text: string) => new Date(text);
const TODAY = local('2025-03-12T15:00:00');

function entry(id: number, start: string, end: string | null, activity = 1): TimeEntry {
  return {
    id,
    activity_id: activity,
    start_time: local(start).toISOString(),
    end_time: end === null ? null : local(end).toISOString(),
    is_active: end === null,
    activity_name: `Activity ${activity}`,
    activity_icon: null,
    activity_icon_color: null,
  };
}

describe('the address', () => {
  it.each([
    [null, '2025-03-12'],
    ['2025-03-04', '2025-03-04'],
    ['2025-02-30', '2025-03-12'],
    ['not a date', '2025-03-12'],
    ['2031-01-01', '2025-03-12'],
  ])('date=%s shows %s', (value, shown) => {
    expect(toDayKey(addressDate(value, TODAY))).toBe(shown);
  });

  it.each([
    ['day', '2025-03-12', '/history'],
    ['day', '2025-03-04', '/history?date=2025-03-04'],
    ['week', '2025-03-10', '/history?mode=week'],
    ['week', '2025-03-09', '/history?mode=week&date=2025-03-09'],
    ['month', '2025-03-01', '/history?mode=month'],
    ['year', '2025-01-01', '/history?mode=year'],
    ['year', '2024-06-01', '/history?mode=year&date=2024-06-01'],
  ] as const)('%s of %s is written as %s (weeks from Monday)', (mode, date, address) => {
    expect(canonicalAddress(mode, local(`${date}T00:00:00`), TODAY, 1)).toBe(address);
  });
});

describe('periods', () => {
  it.each([
    [1, '2025-03-10', '2025-03-16'],
    [0, '2025-03-09', '2025-03-15'],
    [6, '2025-03-08', '2025-03-14'],
  ] as const)('a week starting on day %i runs %s to %s', (start, first, last) => {
    const days = weekDays(TODAY, start).map(toDayKey);
    expect(days).toHaveLength(7);
    expect([days[0], days[6]]).toEqual([first, last]);
  });

  it('month sections begin on Mondays whatever the locale', () => {
    const sections = monthSections(TODAY).map((section) => section.map(toDayKey));
    expect(sections.map((section) => section[0])).toEqual([
      '2025-03-01',
      '2025-03-03',
      '2025-03-10',
      '2025-03-17',
      '2025-03-24',
      '2025-03-31',
    ]);
    expect(sections.flat()).toHaveLength(31);
  });

  it.each([
    [2025, 'month', 3, '2025-03-01'],
    [2024, 'month', 12, '2024-12-01'],
    [2025, 'year', 1, '2025-01-01'],
    [2025, 'week', 11, '2025-03-10'],
    [2024, 'week', 53, '2024-12-30'],
  ] as const)('year %i by %s has %i sections, the last from %s', (year, grouping, count, last) => {
    const periods = yearPeriods(year, grouping, TODAY, 1);
    expect(periods).toHaveLength(count);
    expect(periods[periods.length - 1]?.key).toBe(last);
  });

  it('loads today first, then backwards, never a day after today', () => {
    expect(loadOrder(weekDays(TODAY, 1), TODAY)).toEqual([
      '2025-03-12',
      '2025-03-11',
      '2025-03-10',
    ]);
  });
});

describe('seconds on a day', () => {
  const now = local('2025-03-12T01:00:00').getTime();

  it.each([
    [
      'an entry inside the day',
      entry(1, '2025-03-11T10:00:00', '2025-03-11T10:30:05'),
      '2025-03-11',
      1805,
    ],
    [
      'the part before midnight',
      entry(2, '2025-03-11T23:00:00', '2025-03-12T00:30:00'),
      '2025-03-11',
      3600,
    ],
    [
      'the part after midnight',
      entry(2, '2025-03-11T23:00:00', '2025-03-12T00:30:00'),
      '2025-03-12',
      1800,
    ],
    ['a running entry, yesterday', entry(3, '2025-03-11T22:00:00', null), '2025-03-11', 7200],
    ['a running entry, today up to now', entry(3, '2025-03-11T22:00:00', null), '2025-03-12', 3600],
    ['a running entry, tomorrow', entry(3, '2025-03-11T22:00:00', null), '2025-03-13', 0],
    [
      'an end before the start',
      entry(4, '2025-03-11T10:00:00', '2025-03-11T09:00:00'),
      '2025-03-11',
      0,
    ],
  ])('%s', (_name, item, day, seconds) => {
    expect(secondsOnDay(item, day, now)).toBe(seconds);
  });

  it('a running entry across midnight counts once in a week: its parts add up to its length', () => {
    const running = entry(3, '2025-03-11T22:00:00', null);
    const rows = [
      ...dayRows('2025-03-11', [running], now),
      ...dayRows('2025-03-12', [running], now),
    ];
    expect(sumSeconds(rows)).toBe(3 * 3600);
    const [group] = groupByActivity(rows);
    expect(group).toMatchObject({ seconds: 3 * 3600, count: 1, running: true });
  });

  it('groups by activity, largest first, counting entries', () => {
    const rows = dayRows(
      '2025-03-11',
      [
        entry(1, '2025-03-11T08:00:00', '2025-03-11T08:10:00', 1),
        entry(2, '2025-03-11T09:00:00', '2025-03-11T10:00:00', 2),
        entry(3, '2025-03-11T11:00:00', '2025-03-11T11:10:00', 1),
        entry(3, '2025-03-11T11:00:00', '2025-03-11T11:10:00', 1),
      ],
      now,
    );
    expect(
      groupByActivity(rows).map((group) => [group.activityId, group.count, group.seconds]),
    ).toEqual([
      [2, 1, 3600],
      [1, 2, 1200],
    ]);
  });
});

describe('totals', () => {
  it.each([
    [0, '—'],
    [42, '42s'],
    [303, '5m 3s'],
    [3605, '1h 0m 5s'],
    [Number.NaN, '—'],
  ])('%i s reads %s', (seconds, text) => {
    expect(formatSeconds(seconds)).toBe(text);
  });

  it.each([
    [0, '—'],
    [5.5, '5m 30s'],
    [61, '1h 1m 0s'],
  ])('%d min reads %s', (minutes, text) => {
    expect(formatMinutes(minutes)).toBe(text);
  });
});
