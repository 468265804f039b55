import { describe, expect, it } from 'vitest';

import type { Activity } from '@/core/records';

import {
  arrangeDrop,
  buildForest,
  flattenForest,
  hideCollapsed,
  keepUnchanged,
  projectedDepth,
  reorderCall,
  reparentAfterDelete,
  splitSubtree,
  type FlatItem,
} from './tree-model';

function activity(id: number, parent: number | null, order: number, name = `A${id}`): Activity {
  return {
    id,
    name,
    icon: null,
    icon_color: null,
    parent_id: parent,
    order,
    trackable: true,
    assignments: [],
    goal: null,
  };
}

const ids = (items: readonly FlatItem[]) => items.map((item) => item.id);
const shape = (items: readonly FlatItem[]) =>
  items.map((item) => `${item.id}:${item.depth}:${item.parentId ?? '-'}:${item.index}`);

// 1 ─ 2 ─ 3
//   └ 4
// 5
// 6
const LIST = [
  activity(5, null, 1),
  activity(4, 1, 1),
  activity(1, null, 0),
  activity(3, 2, 0),
  activity(2, 1, 0),
  activity(6, null, 2),
];

describe('the tree', () => {
  it('is built by parent and order, flattened parents first', () => {
    expect(shape(flattenForest(buildForest(LIST)))).toEqual([
      '1:0:-:0',
      '2:1:1:0',
      '3:2:2:0',
      '4:1:1:1',
      '5:0:-:1',
      '6:0:-:2',
    ]);
  });

  it('leaves out an activity whose parent is missing, with its branch, and keeps the others', () => {
    const list = [...LIST, activity(7, 99, 0), activity(8, 7, 0)];
    expect(ids(flattenForest(buildForest(list)))).toEqual([1, 2, 3, 4, 5, 6]);
  });

  it('ends on a parent cycle and keeps its members', () => {
    const list = [
      ...LIST,
      activity(10, 11, 0),
      activity(11, 12, 0),
      activity(12, 10, 0),
      activity(13, 13, 0),
    ];
    const flat = flattenForest(buildForest(list));
    expect(ids(flat).sort((a, b) => a - b)).toEqual([1, 2, 3, 4, 5, 6, 10, 11, 12, 13]);
    expect(new Set(ids(flat)).size).toBe(flat.length);
  });

  it('hides the descendants of collapsed rows', () => {
    const flat = flattenForest(buildForest(LIST));
    expect(ids(hideCollapsed(flat, new Set([1])))).toEqual([1, 5, 6]);
    expect(ids(hideCollapsed(flat, new Set([2])))).toEqual([1, 2, 4, 5, 6]);
    expect(ids(hideCollapsed(flat, new Set([3])))).toEqual([1, 2, 3, 4, 5, 6]);
  });
});

describe('projected depth', () => {
  // Flat roots 1, 5, 6 after taking the subtree of 5 out (none).
  const roots = flattenForest(
    buildForest([activity(1, null, 0), activity(5, null, 1), activity(6, null, 2)]),
  );

  it.each<[string, number, number, number]>([
    ['stays at 0 without horizontal movement', 1, 0, 0],
    ['nests under the row above at 40 px', 1, 40, 1],
    ['80 px is still depth 1 under a depth-0 row', 1, 80, 1],
    ['20 px rounds to 1', 1, 20, 1],
    ['moving left stays at 0', 1, -80, 0],
  ])('%s', (_name, overIndex, offset, depth) => {
    expect(projectedDepth(roots, 5, overIndex, 0, offset)).toBe(depth);
  });

  it('never nests the first row', () => {
    expect(projectedDepth(roots, 1, 0, 0, 200)).toBe(0);
    expect(projectedDepth(roots, 6, 0, 0, 120)).toBe(0);
  });

  it('never goes above the depth of the row below (between a parent and its child)', () => {
    const flat = flattenForest(buildForest(LIST));
    const { rest } = splitSubtree(flat, 6);
    // Dropping 6 between 1 and 2 (index 1), even dragged far left, keeps depth 1.
    expect(projectedDepth(rest, 6, 1, 0, -200)).toBe(1);
    expect(projectedDepth(rest, 6, 1, 0, 0)).toBe(1);
    // Between 2 and 3: at least depth 2, at most 2.
    expect(projectedDepth(rest, 6, 2, 0, 0)).toBe(2);
  });
});

describe('a drop', () => {
  it('carries the subtree along and renumbers the levels', () => {
    const flat = flattenForest(buildForest(LIST));
    const { rest, descendants } = splitSubtree(flat, 2);
    expect(ids(descendants)).toEqual([3]);
    // Drag 2 (with 3) to the end, as a child of 6.
    const arranged = arrangeDrop(rest, descendants, 2, rest.length - 1, 1);
    expect(shape(arranged)).toEqual([
      '1:0:-:0',
      '4:1:1:0',
      '5:0:-:1',
      '6:0:-:2',
      '2:1:6:0',
      '3:2:2:0',
    ]);
    expect(reorderCall(arranged, 2, LIST)).toEqual({ parentId: 6, index: 0 });
  });

  it('sends nothing when the row lands where it was', () => {
    const flat = flattenForest(buildForest(LIST));
    const { rest, descendants } = splitSubtree(flat, 4);
    const arranged = arrangeDrop(rest, descendants, 4, 3, 1);
    expect(reorderCall(arranged, 4, LIST)).toBeNull();
  });

  it('moves a root to the top', () => {
    const flat = flattenForest(buildForest(LIST));
    const { rest, descendants } = splitSubtree(flat, 6);
    const arranged = arrangeDrop(rest, descendants, 6, 0, 0);
    expect(reorderCall(arranged, 6, LIST)).toEqual({ parentId: null, index: 0 });
  });
});

describe('deleting a parent', () => {
  it('moves its children up after its siblings, numbered again', () => {
    const next = reparentAfterDelete(LIST, LIST[2] as Activity);
    const forest = flattenForest(buildForest(next));
    expect(shape(forest)).toEqual(['5:0:-:0', '6:0:-:1', '2:0:-:2', '3:1:2:0', '4:0:-:3']);
  });

  it('works on a list the store already removed it from', () => {
    const without = LIST.filter((item) => item.id !== 2);
    const next = reparentAfterDelete(without, LIST[4] as Activity);
    expect(next.find((item) => item.id === 3)?.parent_id).toBe(1);
    expect(ids(flattenForest(buildForest(next)))).toEqual([1, 4, 3, 5, 6]);
  });
});

describe('a new list from the service', () => {
  // Fresh copies, as a reload or a reorder answer brings them.
  const copies = () => LIST.map((item) => structuredClone(item));
  const goal = {
    goalType: 'minimum',
    targetMinutes: 90,
    periodType: 'weekly',
    customSchedule: { type: 'weekly', schedule: { monday: 45, friday: 45 } },
  } as const;

  it('keeps the previous list when nothing changed', () => {
    expect(keepUnchanged(LIST, copies())).toBe(LIST);
  });

  it.each([
    ['a name', (item: Activity) => ({ ...item, name: 'Renamed' })],
    ['an order', (item: Activity) => ({ ...item, order: 7 })],
    ['a parent', (item: Activity) => ({ ...item, parent_id: 6 })],
    [
      'an area share',
      (item: Activity) => ({ ...item, assignments: [{ area_id: 1, percentage: 100 }] }),
    ],
    ['a goal', (item: Activity) => ({ ...item, goal })],
    ['a new field', (item: Activity) => ({ ...item, extra: true })],
  ])('takes the new object of an activity whose %s changed and keeps the others', (_, change) => {
    const next = copies().map((item) => (item.id === 4 ? change(item) : item));
    const kept = keepUnchanged(LIST, next);
    expect(kept).not.toBe(LIST);
    kept.forEach((item, index) => {
      if (item.id === 4) expect(item).toBe(next[index]);
      else expect(item).toBe(LIST.find((old) => old.id === item.id));
    });
  });

  it('keeps nested data compared by value, not by object', () => {
    const withGoal = LIST.map((item) => (item.id === 4 ? { ...item, goal } : item));
    const next = withGoal.map((item) => structuredClone(item));
    expect(keepUnchanged(withGoal, next)).toBe(withGoal);
    const changed = next.map((item) =>
      item.id === 4
        ? {
            ...item,
            goal: { ...goal, customSchedule: { ...goal.customSchedule, schedule: { monday: 45 } } },
          }
        : item,
    );
    expect(keepUnchanged(withGoal, changed).find((item) => item.id === 4)).toBe(changed[1]);
  });

  it('follows added, removed and moved activities in the new order', () => {
    const next = [
      activity(7, null, 3),
      ...copies()
        .filter((item) => item.id !== 5)
        .reverse(),
    ];
    const kept = keepUnchanged(LIST, next);
    expect(kept.map((item) => item.id)).toEqual([7, 6, 2, 3, 1, 4]);
    expect(kept[0]).toBe(next[0]);
    expect(kept[1]).toBe(LIST[5]);
    expect(keepUnchanged(LIST, copies().reverse())).not.toBe(LIST);
  });
});
