import { afterEach, describe, expect, it } from 'vitest';

import { readTourParams } from '@/components/guided-tour/tour-address';
import type { Activity, TimeEntry } from '@/core/records';

import { paneAfterDrag, paneAfterWheel, decideGesture, dragOffset, wheelDelta } from './fullscreen';
import { buildActivityTree, groupAlphabetically, groupByArea, type TreeNode } from './list-views';
import { adaptToPeriod, periodBase, periodDays, periodGoal, steadyBase } from './period';
import { tourActivities } from './track-tour';
import {
  readCollapsedNodes,
  readScrollPositions,
  readTimePeriod,
  readViewMode,
  writeScrollPosition,
} from './view-settings';

function activity(id: number, fields: Partial<Activity> = {}): Activity {
  return {
    id,
    name: `Activity ${id}`,
    icon: null,
    icon_color: null,
    parent_id: null,
    order: 0,
    trackable: true,
    assignments: [],
    goal: null,
    ...fields,
  };
}

const seconds = (total: number) => ({
  hours: Math.floor(total / 3600),
  minutes: Math.floor((total % 3600) / 60),
  seconds: total % 60,
});

describe('groupByArea', () => {
  const areas = [
    { id: 1, name: 'Work', color: '#111111' },
    { id: 2, name: 'Health', color: null },
    { id: 3, name: 'Empty', color: '#333333' },
  ];
  const split = activity(10, {
    name: 'Walk to work',
    assignments: [
      { area_id: 1, percentage: 60 },
      { area_id: 2, percentage: 40 },
    ],
    todayTrackedTime: seconds(1000),
  });

  it('splits a shared activity 60/40 between its areas and lists it in both', () => {
    const groups = groupByArea(
      [
        split,
        activity(11, { todayTrackedTime: seconds(50) }),
        activity(12, { trackable: false, assignments: [{ area_id: 3, percentage: 100 }] }),
      ],
      areas,
    );
    expect(groups.map((g) => [g.name, g.color, g.serverSeconds, g.rows.length])).toEqual([
      ['Work', '#111111', 600, 1],
      ['Health', '#6b7280', 400, 1],
      ['Unassigned', '#6b7280', 50, 1],
    ]);
    expect(groups[0]?.rows[0]?.activity).toBe(split);
  });

  it('leaves out empty groups, "Unassigned" included', () => {
    expect(groupByArea([split], areas).map((g) => g.name)).toEqual(['Work', 'Health']);
    expect(groupByArea([], areas)).toEqual([]);
  });
});

describe('groupAlphabetically', () => {
  it('sorts trackable activities by name and groups them by first letter', () => {
    const groups = groupAlphabetically([
      activity(1, { name: 'banana' }),
      activity(2, { name: 'Apple' }),
      activity(3, { name: 'avocado' }),
      activity(4, { name: '' }),
      activity(5, { name: 'Archive', trackable: false }),
    ]);
    expect(groups.map((g) => [g.letter, g.activities.map((a) => a.id)])).toEqual([
      ['#', [4]],
      ['A', [2, 3]],
      ['B', [1]],
    ]);
  });
});

function shape(nodes: TreeNode[]): unknown[] {
  return nodes.map((node) => [
    node.activity.id,
    node.totalSeconds,
    node.containsRunning,
    shape(node.children),
  ]);
}

describe('buildActivityTree', () => {
  it('orders siblings, sums subtrees and flags the running branch', () => {
    const tree = buildActivityTree(
      [
        activity(1, { order: 2, todayTrackedTime: seconds(10) }),
        activity(2, { order: 1, trackable: false }),
        activity(3, { parent_id: 2, order: 5, todayTrackedTime: seconds(100) }),
        activity(4, { parent_id: 2, todayTrackedTime: seconds(20) }),
        activity(5, { parent_id: 4, todayTrackedTime: seconds(1) }),
      ],
      5,
    );
    expect(shape(tree)).toEqual([
      [
        2,
        121,
        true,
        [
          [4, 21, true, [[5, 1, true, []]]],
          [3, 100, false, []],
        ],
      ],
      [1, 10, false, []],
    ]);
  });

  it('keeps activities with a missing parent or in a parent cycle, and ends', () => {
    const tree = buildActivityTree(
      [
        activity(1, { parent_id: 99 }),
        activity(2, { parent_id: 3 }),
        activity(3, { parent_id: 2 }),
        activity(4, { parent_id: 4 }),
        activity(5, { parent_id: 3 }),
      ],
      null,
    );
    const ids: number[] = [];
    const walk = (nodes: TreeNode[]) =>
      nodes.forEach((node) => {
        ids.push(node.activity.id);
        walk(node.children);
      });
    walk(tree);
    expect(ids.sort()).toEqual([1, 2, 3, 4, 5]);
  });
});

describe('stored view settings', () => {
  afterEach(() => localStorage.clear());

  it.each([
    [null, 'tiles'],
    ['tree', 'tree'],
    ['areas', 'areas'],
    ['grid', 'tiles'],
    ['"tree"', 'tiles'],
  ])('view %j reads as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem('activities-view-mode', stored);
    expect(readViewMode()).toBe(expected);
  });

  it.each([
    [null, 'day'],
    ['year', 'year'],
    ['quarter', 'day'],
  ])('period %j reads as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem('activities-time-period', stored);
    expect(readTimePeriod()).toBe(expected);
  });

  it.each([
    ['not json', { tiles: 0, tree: 0, areas: 0, alphabetical: 0 }],
    ['[1,2]', { tiles: 0, tree: 0, areas: 0, alphabetical: 0 }],
    [
      '{"tree":120,"areas":"x","tiles":-4,"alphabetical":null}',
      { tiles: 0, tree: 120, areas: 0, alphabetical: 0 },
    ],
  ])('scroll positions %j', (stored, expected) => {
    localStorage.setItem('activities-view-scroll-positions', stored);
    expect(readScrollPositions()).toEqual(expected);
  });

  it('writes one view’s offset and keeps the others', () => {
    localStorage.setItem('activities-view-scroll-positions', '{"tree":50}');
    writeScrollPosition('areas', 300);
    expect(readScrollPositions()).toEqual({ tiles: 0, tree: 50, areas: 300, alphabetical: 0 });
  });

  it.each([
    ['[3, 7]', [3, 7]],
    ['[3, "7", 1.5, null]', [3]],
    ['{"3":true}', []],
    ['nope', []],
  ])('collapsed nodes %j', (stored, expected) => {
    localStorage.setItem('activities-tree-collapsed-nodes', stored);
    expect([...readCollapsedNodes()]).toEqual(expected);
  });
});

describe('period adaptation', () => {
  // Wednesday 29 April 2026, 12:00 local time.
  const now = new Date(2026, 3, 29, 12, 0, 0).getTime();
  const running: TimeEntry = {
    id: 7,
    activity_id: 1,
    start_time: new Date(now - 30 * 60_000).toISOString(),
    end_time: null,
    is_active: true,
    activity_name: 'Reading',
    activity_icon: null,
    activity_icon_color: null,
  };

  /** The period's activities as the views get them right after the statistics arrived. */
  const adaptAt = (
    activities: Activity[],
    minutes: [number, number][],
    entry: TimeEntry | null,
    at = now,
  ) =>
    adaptToPeriod(
      activities,
      periodBase(activities, new Map(minutes), entry, at),
      periodDays('week', new Date(now)),
    );

  it('takes the period’s minutes and subtracts the running part once', () => {
    const [reading, other, idle] = adaptAt(
      [activity(1, { todayTrackedTime: seconds(999) }), activity(2), activity(3)],
      [
        [1, 120],
        [2, 0.5],
      ],
      running,
    );
    // 2 hours in the week, of which the running entry's 30 minutes are added back live.
    expect(reading?.todayTrackedTime).toEqual({ hours: 1, minutes: 30, seconds: 0 });
    expect(other?.todayTrackedTime).toEqual({ hours: 0, minutes: 0, seconds: 30 });
    expect(idle?.todayTrackedTime).toEqual({ hours: 0, minutes: 0, seconds: 0 });
  });

  it('never goes below zero when the statistics lag behind the running entry', () => {
    const [reading] = adaptAt([activity(1)], [[1, 10]], running);
    expect(reading?.todayTrackedTime).toEqual({ hours: 0, minutes: 0, seconds: 0 });
  });

  it('a later list moves the period total by what changed today only', () => {
    const list = [activity(1, { todayTrackedTime: seconds(600) })];
    const base = periodBase(list, new Map([[1, 120]]), running, now);
    // Ten minutes on, the list reloads: same finished time today, then a credited stop of 40 s.
    const days = periodDays('week', new Date(now));
    const total = (today: number) =>
      adaptToPeriod([activity(1, { todayTrackedTime: seconds(today) })], base, days)[0]
        ?.todayTrackedTime;
    expect(total(600)).toEqual(seconds(7200 - 1800));
    expect(total(640)).toEqual(seconds(7200 - 1800 + 40));
  });

  it.each<[string, number, number, number]>([
    ['keeps a base that moved by rounding only', 5000, 5031, 5000],
    ['keeps a base that moved down by rounding only', 5000, 4941, 5000],
    ['takes a base that moved by a minute or more', 5000, 5060, 5060],
  ])('steadyBase %s', (_case, old, next, kept) => {
    expect(steadyBase(new Map([[1, old]]), new Map([[1, next]])).get(1)).toBe(kept);
    expect(steadyBase(null, new Map([[1, next]])).get(1)).toBe(next);
  });

  it.each([
    ['week', 7],
    ['month', 30],
    ['year', 365],
  ] as const)('a %s has %d days', (period, count) => {
    const days = periodDays(period, new Date(now));
    expect(days).toHaveLength(count);
    expect(days.some((day) => day.getDate() === 29 && day.getMonth() === 3)).toBe(true);
  });

  it('sums the daily targets over the period and drops goals without any', () => {
    const month = periodDays('month', new Date(now));
    expect(
      periodGoal({ goalType: 'minimum', periodType: 'workday', targetMinutes: 60 }, month),
    ).toEqual({
      goalType: 'minimum',
      periodType: 'daily',
      targetMinutes: 22 * 60,
    });
    expect(
      periodGoal({ goalType: 'maximum', periodType: 'weekly', targetMinutes: 0 }, month),
    ).toBeNull();
    expect(
      periodGoal(
        {
          goalType: 'exact',
          periodType: 'monthly',
          targetMinutes: 40,
          customSchedule: { type: 'monthly', schedule: { '31': 40 } },
        },
        month,
      )?.targetMinutes,
    ).toBe(40);
    expect(periodGoal(null, month)).toBeNull();
  });
});

describe('fullscreen panes', () => {
  it.each([
    [5, 9, null],
    [11, 3, 'horizontal'],
    [-4, 12, 'vertical'],
    [12, 12, 'vertical'],
  ] as const)('a move of %d, %d is %s', (dx, dy, expected) => {
    expect(decideGesture(dx, dy)).toBe(expected);
  });

  it.each([
    ['tracking', -251, 'history'],
    ['tracking', -250, 'tracking'],
    ['tracking', 400, 'tracking'],
    ['history', 251, 'tracking'],
    ['history', -400, 'history'],
  ] as const)('from %s a drag of %d lands on %s (1,000 px wide)', (pane, dx, expected) => {
    expect(paneAfterDrag(pane, dx, 1000)).toBe(expected);
  });

  it('follows the pointer inside the strip and a third of it beyond the ends', () => {
    expect(dragOffset('tracking', -300, 1000)).toBe(-300);
    expect(dragOffset('tracking', 90, 1000)).toBe(30);
    expect(dragOffset('history', -90, 1000)).toBe(-1030);
  });

  it.each([
    ['tracking', 60, 'tracking'],
    ['tracking', 100, 'history'],
    ['tracking', -100, 'tracking'],
    ['history', -81, 'tracking'],
    ['history', -80, 'history'],
  ] as const)('from %s a settled wheel sum of %d lands on %s', (pane, sum, expected) => {
    expect(paneAfterWheel(pane, sum)).toBe(expected);
  });

  it('reads the vertical wheel as sideways only under Shift', () => {
    expect(wheelDelta({ deltaX: 0, deltaY: 40, shiftKey: false })).toBe(0);
    expect(wheelDelta({ deltaX: 0, deltaY: 40, shiftKey: true })).toBe(40);
    expect(wheelDelta({ deltaX: -7, deltaY: 40, shiftKey: true })).toBe(-7);
  });
});

describe('onboarding tour', () => {
  it.each<[string, Activity[], number[]]>([
    ['none', [], []],
    ['one', [activity(1)], [1]],
    [
      'second from another area',
      [
        activity(1, { assignments: [{ area_id: 1, percentage: 100 }] }),
        activity(2, { assignments: [{ area_id: 1, percentage: 100 }] }),
        activity(3, { trackable: false }),
        activity(4, { assignments: [{ area_id: 2, percentage: 100 }] }),
      ],
      [1, 4],
    ],
    [
      'all in one area: the second trackable',
      [
        activity(1, { assignments: [{ area_id: 1, percentage: 100 }] }),
        activity(2, { trackable: false }),
        activity(3, { assignments: [{ area_id: 1, percentage: 100 }] }),
      ],
      [1, 3],
    ],
  ])('%s', (_name, list, expected) => {
    expect(tourActivities(list).map((a) => a.id)).toEqual(expected);
  });

  it('reads its address: offset 0 and no total by default', () => {
    expect(readTourParams(new URLSearchParams('tour=onboarding'))).toEqual({
      offset: 0,
      total: undefined,
      startFromEnd: false,
    });
    expect(readTourParams(new URLSearchParams('offset=5&total=12&startFromEnd=1'))).toEqual({
      offset: 5,
      total: 12,
      startFromEnd: true,
    });
  });
});
