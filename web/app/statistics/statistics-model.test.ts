import { describe, expect, it } from 'vitest';

import type { Activity, StatisticsItem, StatisticsResult } from '@/core/records';

import {
  buildActivityTree,
  containsToday,
  flattenTree,
  formatDuration,
  periodLengthMinutes,
  readStatisticsAddress,
  sanitizeResult,
  shareText,
  stepDate,
  treeRowNote,
} from './statistics-model';

function result(
  start: string,
  end: string,
  total: number,
  items: Partial<StatisticsItem>[] = [],
): StatisticsResult {
  return {
    period: { start, end, label: 'label' },
    total_minutes: total,
    items: items.map((item, index) => ({
      id: index + 1,
      name: `Item ${index + 1}`,
      color: '#111111',
      minutes: 0,
      percentage: 0,
      ...item,
    })),
  };
}

function activity(id: number, parent: number | null, extra: Partial<Activity> = {}): Activity {
  return {
    id,
    name: `A${id}`,
    icon: null,
    icon_color: null,
    parent_id: parent,
    order: id,
    trackable: true,
    assignments: [],
    goal: null,
    ...extra,
  };
}

describe('durations', () => {
  it.each([
    [0, '0m'],
    [45, '45m'],
    [60, '1h'],
    [125, '2h 5m'],
    [59.6, '1h'],
    [90.4, '1h 30m'],
    [-10, '0m'],
    [Number.NaN, '0m'],
  ])('%d minutes read %s', (minutes, text) => {
    expect(formatDuration(minutes)).toBe(text);
  });
});

describe('share of the period', () => {
  const noon = new Date(2026, 2, 4, 12, 0);

  it.each([
    ['today, 3h by noon', result('2026-03-04', '2026-03-04', 180), noon, '25.0% of 12h'],
    ['a past week with 42h', result('2026-02-23', '2026-03-01', 42 * 60), noon, '25.0% of 168h'],
    ['the running week so far', result('2026-03-02', '2026-03-08', 0), noon, '0.0% of 60h'],
    ['a period that starts later', result('2026-03-05', '2026-03-05', 0), noon, '0.0% of 0m'],
  ])('%s', (_name, input, now, text) => {
    expect(shareText(input, now)).toBe(text);
  });

  it('has no length for unreadable dates', () => {
    expect(periodLengthMinutes('soon', '2026-03-04', noon)).toBe(0);
  });
});

describe('period stepping', () => {
  const day = new Date(2026, 0, 31);
  it.each([
    ['day', new Date(2026, 1, 1)],
    ['week', new Date(2026, 1, 7)],
    ['month', new Date(2026, 1, 28)],
    ['quarter', new Date(2026, 3, 30)],
    ['year', new Date(2027, 0, 31)],
  ] as const)('next %s', (type, expected) => {
    expect(stepDate(day, type, 1)).toEqual(expected);
  });

  const now = new Date(2026, 4, 13, 9, 0); // a Wednesday
  it.each([
    ['day', new Date(2026, 4, 13), true],
    ['day', new Date(2026, 4, 12), false],
    ['week', new Date(2026, 4, 11), true],
    ['week', new Date(2026, 4, 10), false], // the Sunday before, by a Monday week start
    ['month', new Date(2026, 4, 1), true],
    ['quarter', new Date(2026, 3, 1), true],
    ['quarter', new Date(2026, 2, 31), false],
    ['year', new Date(2026, 0, 1), true],
    ['year', new Date(2025, 11, 31), false],
  ] as const)('%s of %s holds today: %s', (type, date, expected) => {
    expect(containsToday(date, type, now, 1)).toBe(expected);
  });

  it('counts the Sunday into the current week when weeks start on Sunday', () => {
    expect(containsToday(new Date(2026, 4, 10), 'week', now, 0)).toBe(true);
  });
});

describe('address', () => {
  const now = new Date(2026, 4, 13, 9, 0);
  const read = (query: string) => readStatisticsAddress(new URLSearchParams(query), now);

  it('reads a period, a day and a grouping', () => {
    expect(read('period=quarter&date=2025-11-02&group=area')).toMatchObject({
      periodType: 'quarter',
      date: new Date(2025, 10, 2),
      groupBy: 'area',
    });
  });

  it.each(['period=fortnight', 'date=2026-13-45', 'date=yesterday', 'group=colour', ''])(
    'falls back to today by day for %j',
    (query) => {
      expect(read(query)).toMatchObject({
        periodType: 'day',
        date: new Date(2026, 4, 13),
        groupBy: 'activity',
      });
    },
  );

  it('drops a custom end before its start, and unreadable bounds', () => {
    expect(read('period=custom&start=2026-03-10&end=2026-03-01')).toMatchObject({
      customStart: new Date(2026, 2, 10),
      customEnd: null,
    });
    expect(read('period=custom&start=x&end=2026-03-01')).toMatchObject({
      customStart: null,
      customEnd: new Date(2026, 2, 1),
    });
  });
});

describe('activity tree', () => {
  it('sums children into a parent without time, before a sibling with less', () => {
    const stats = result('2026-03-04', '2026-03-04', 180, [
      { id: 2, minutes: 30 },
      { id: 3, minutes: 90 },
      { id: 4, minutes: 60 },
    ]);
    const tree = buildActivityTree(
      stats,
      [activity(1, null), activity(2, 1), activity(3, 1), activity(4, null), activity(5, null)],
      [],
    );
    const rows = flattenTree(tree, new Set());
    expect(rows.map((row) => [row.id, row.depth, row.totalMinutes])).toEqual([
      [1, 0, 120],
      [3, 1, 90],
      [2, 1, 30],
      [4, 0, 60],
    ]);
    expect(treeRowNote(rows[0] ?? { ownMinutes: 0, totalMinutes: 0 })).toBe('(sum)');
    expect(treeRowNote(rows[1] ?? { ownMinutes: 0, totalMinutes: 1 })).toBeNull();
    expect(rows[0]?.percentage).toBeCloseTo(66.67, 1);
    expect(flattenTree(tree, new Set([1])).map((row) => row.id)).toEqual([1, 4]);
  });

  it('notes the own time of a parent that has some', () => {
    const stats = result('2026-03-04', '2026-03-04', 75, [
      { id: 1, minutes: 15 },
      { id: 2, minutes: 60 },
    ]);
    const [root] = buildActivityTree(stats, [activity(1, null), activity(2, 1)], []);
    expect(treeRowNote(root ?? { ownMinutes: 0, totalMinutes: 0 })).toBe('(15m own)');
  });

  it('colours a parent without time by its areas, else the default', () => {
    const stats = result('2026-03-04', '2026-03-04', 30, [{ id: 2, minutes: 30 }]);
    const areas = [
      { id: 7, color: '#ff0000' },
      { id: 8, color: '#00ff00' },
    ];
    const split = activity(1, null, {
      assignments: [
        { area_id: 7, percentage: 60 },
        { area_id: 8, percentage: 40 },
      ],
    });
    const [root] = buildActivityTree(stats, [split, activity(2, 1)], areas);
    expect(root?.colors).toEqual(['#ff0000', '#00ff00']);
    const [plain] = buildActivityTree(stats, [activity(1, null), activity(2, 1)], areas);
    expect(plain?.colors).toEqual(['#3b82f6']);
  });

  it('keeps the time of activities the list does not know, and survives a parent cycle', () => {
    const stats = result('2026-03-04', '2026-03-04', 50, [
      { id: 99, minutes: 20, name: 'Gone' },
      { id: 1, minutes: 30 },
    ]);
    const tree = buildActivityTree(stats, [activity(1, 2), activity(2, 1)], []);
    expect(tree.map((node) => node.name)).toEqual(['Gone']);
    const lone = buildActivityTree(stats, [activity(1, null)], []);
    expect(lone.map((node) => [node.id, node.totalMinutes])).toEqual([
      [1, 30],
      [99, 20],
    ]);
  });
});

describe('bad answers', () => {
  it('makes every number drawable', () => {
    const clean = sanitizeResult({
      period: { start: '2026-03-04', end: '2026-03-04', label: 'x' },
      total_minutes: Number.NaN,
      items: [
        { id: 1, name: 'A', color: '', minutes: -30, percentage: -5 },
        { id: 2, name: 'B', color: '#fff', minutes: 30, percentage: 250 },
        null,
      ],
    } as unknown as StatisticsResult);
    expect(clean.total_minutes).toBe(0);
    expect(clean.items.map((item) => [item.minutes, item.percentage, item.color])).toEqual([
      [0, 0, '#3b82f6'],
      [30, 100, '#fff'],
    ]);
  });
});
