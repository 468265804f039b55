/**
 * The activity tree of the settings screen as plain data: the forest built from the flat list,
 * its depth-first flattening, and what a drag does to it. No React here.
 */
import type { Activity } from '@/core/records';

/** Indentation of one tree level, and the horizontal drag that changes the depth by one. */
export const INDENT_PX = 40;

export interface TreeNode {
  activity: Activity;
  children: TreeNode[];
}

export interface FlatItem {
  id: number;
  activity: Activity;
  parentId: number | null;
  depth: number;
  /** Position among its siblings. */
  index: number;
  hasChildren: boolean;
}

function byOrder(a: Activity, b: Activity): number {
  return (a.order ?? 0) - (b.order ?? 0) || a.id - b.id;
}

function isRoot(activity: Activity): boolean {
  return activity.parent_id === null || activity.parent_id === undefined;
}

/**
 * The forest of the activity list: roots are the activities without a parent, each level sorted
 * by `order`. An activity whose parent is not in the list is left out together with what lies
 * below it. Activities caught in a parent cycle (which no root reaches) are not lost: the first
 * member of each cycle met in list order becomes a root, so the walk always ends.
 */
export function buildForest(activities: readonly Activity[]): TreeNode[] {
  const byId = new Map(activities.map((activity) => [activity.id, activity]));
  const childrenOf = new Map<number, Activity[]>();
  for (const activity of activities) {
    if (isRoot(activity)) continue;
    const list = childrenOf.get(activity.parent_id as number) ?? [];
    list.push(activity);
    childrenOf.set(activity.parent_id as number, list);
  }

  const placed = new Set<number>();
  const build = (activity: Activity): TreeNode => {
    placed.add(activity.id);
    const children = (childrenOf.get(activity.id) ?? [])
      .filter((child) => !placed.has(child.id))
      .sort(byOrder);
    // Mark the whole level first, so a child that is also a later sibling's ancestor is built once.
    for (const child of children) placed.add(child.id);
    return { activity, children: children.map(build) };
  };

  const forest = activities.filter(isRoot).sort(byOrder).map(build);

  for (const activity of activities) {
    if (placed.has(activity.id)) continue;
    // Walk up: a missing parent means an orphaned branch (left out); a repeat means a cycle.
    const seen = new Set<number>();
    let cursor: Activity | undefined = activity;
    let cycleAt: Activity | undefined;
    while (cursor && !isRoot(cursor)) {
      if (seen.has(cursor.id)) {
        cycleAt = cursor;
        break;
      }
      seen.add(cursor.id);
      if (placed.has(cursor.id)) break;
      cursor = byId.get(cursor.parent_id as number);
    }
    if (cycleAt && !placed.has(cycleAt.id)) forest.push(build(cycleAt));
  }
  return forest;
}

/** Whether two answers of the service hold the same data (plain values, arrays and objects). */
export function sameData(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a) && Array.isArray(b)) {
    return a.length === b.length && a.every((value, index) => sameData(value, b[index]));
  }
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const keys = Object.keys(left);
  if (keys.length !== Object.keys(right).length) return false;
  return keys.every((key) => Object.hasOwn(right, key) && sameData(left[key], right[key]));
}

/**
 * The next activity list with each activity that did not change kept as the object it was
 * before, and the previous list itself when nothing changed. The service answers a reorder
 * (and every reload) with the whole list as new objects; kept objects let the rows that show
 * them skip rendering again.
 */
export function keepUnchanged(
  previous: readonly Activity[],
  next: readonly Activity[],
): readonly Activity[] {
  if (previous === next) return next;
  const before = new Map(previous.map((activity) => [activity.id, activity]));
  let same = previous.length === next.length;
  const kept = next.map((activity, index) => {
    const old = before.get(activity.id);
    const keep = old !== undefined && sameData(old, activity);
    if (!keep || previous[index] !== old) same = false;
    return keep ? old : activity;
  });
  return same ? previous : kept;
}

/** The forest depth-first, parents before children, every node (collapsing is applied later). */
export function flattenForest(forest: readonly TreeNode[]): FlatItem[] {
  const items: FlatItem[] = [];
  const walk = (nodes: readonly TreeNode[], parentId: number | null, depth: number) => {
    nodes.forEach((node, index) => {
      items.push({
        id: node.activity.id,
        activity: node.activity,
        parentId,
        depth,
        index,
        hasChildren: node.children.length > 0,
      });
      walk(node.children, node.activity.id, depth + 1);
    });
  };
  walk(forest, null, 0);
  return items;
}

/** The items a person sees: descendants of collapsed items are hidden. */
export function hideCollapsed(
  items: readonly FlatItem[],
  collapsed: ReadonlySet<number>,
): FlatItem[] {
  if (collapsed.size === 0) return [...items];
  const shown: FlatItem[] = [];
  let hiddenBelow: number | null = null;
  for (const item of items) {
    if (hiddenBelow !== null) {
      if (item.depth > hiddenBelow) continue;
      hiddenBelow = null;
    }
    shown.push(item);
    if (collapsed.has(item.id) && item.hasChildren) hiddenBelow = item.depth;
  }
  return shown;
}

/** The items right after `id` with a greater depth: its subtree, which travels with it. */
export function splitSubtree(
  items: readonly FlatItem[],
  id: number,
): { rest: FlatItem[]; descendants: FlatItem[] } {
  const at = items.findIndex((item) => item.id === id);
  if (at < 0) return { rest: [...items], descendants: [] };
  const depth = items[at]?.depth ?? 0;
  let end = at + 1;
  while (end < items.length && (items[end]?.depth ?? 0) > depth) end += 1;
  return {
    rest: [...items.slice(0, at + 1), ...items.slice(end)],
    descendants: items.slice(at + 1, end),
  };
}

export function arrayMove<T>(list: readonly T[], from: number, to: number): T[] {
  const next = [...list];
  const [moved] = next.splice(from, 1);
  if (moved !== undefined) next.splice(to, 0, moved);
  return next;
}

/**
 * The depth a dragged row would take at `overIndex` of the drag list (the list without its
 * subtree), given the horizontal offset since the drag began: the start depth plus one level
 * per 40 px, at most one deeper than the row above (0 for the first row) and never shallower
 * than the row below, so a drop between a parent and its child cannot tear them apart.
 */
export function projectedDepth(
  dragList: readonly FlatItem[],
  activeId: number,
  overIndex: number,
  startDepth: number,
  offsetX: number,
): number {
  const from = dragList.findIndex((item) => item.id === activeId);
  if (from < 0) return startDepth;
  const moved = arrayMove(dragList, from, Math.max(0, Math.min(overIndex, dragList.length - 1)));
  const at = moved.findIndex((item) => item.id === activeId);
  const previous = moved[at - 1];
  const next = moved[at + 1];
  const max = previous ? previous.depth + 1 : 0;
  const min = Math.min(max, next ? next.depth : 0);
  const wanted = startDepth + Math.round(offsetX / INDENT_PX);
  return Math.max(min, Math.min(max, wanted));
}

/**
 * The arrangement after a drop: the dragged item at `overIndex` with `depth`, its subtree
 * right after it shifted by the same change of depth, every item's parent the nearest item
 * above it one level up, and each level numbered 0, 1, 2 ... in list order.
 */
export function arrangeDrop(
  dragList: readonly FlatItem[],
  descendants: readonly FlatItem[],
  activeId: number,
  overIndex: number,
  depth: number,
): FlatItem[] {
  const from = dragList.findIndex((item) => item.id === activeId);
  if (from < 0) return [...dragList, ...descendants];
  const moved = arrayMove(dragList, from, Math.max(0, Math.min(overIndex, dragList.length - 1)));
  const at = moved.findIndex((item) => item.id === activeId);
  const active = moved[at] as FlatItem;
  const shift = depth - active.depth;
  const list: FlatItem[] = [
    ...moved.slice(0, at),
    { ...active, depth },
    ...descendants.map((item) => ({ ...item, depth: item.depth + shift })),
    ...moved.slice(at + 1),
  ];
  return renumber(list);
}

/** Parents and sibling positions recomputed from the list's order and depths. */
export function renumber(list: readonly FlatItem[]): FlatItem[] {
  const ancestors: FlatItem[] = [];
  const counters = new Map<number | null, number>();
  const result: FlatItem[] = [];
  for (const item of list) {
    // Depths can never jump by more than one below the row above.
    const depth = Math.min(item.depth, ancestors.length);
    ancestors.length = depth;
    const parent = depth === 0 ? null : (ancestors[depth - 1]?.id ?? null);
    const index = counters.get(parent) ?? 0;
    counters.set(parent, index + 1);
    const placed = { ...item, depth, parentId: parent, index, hasChildren: false };
    if (depth > 0) {
      const parentItem = ancestors[depth - 1];
      if (parentItem) parentItem.hasChildren = true;
    }
    result.push(placed);
    ancestors[depth] = placed;
  }
  return result;
}

/**
 * The one call a drop needs: the dragged activity's new parent and 0-based index among its new
 * siblings, or null when neither differs from the loaded list.
 */
export function reorderCall(
  arrangement: readonly FlatItem[],
  activeId: number,
  activities: readonly Activity[],
): { parentId: number | null; index: number } | null {
  const placed = arrangement.find((item) => item.id === activeId);
  const loaded = activities.find((activity) => activity.id === activeId);
  if (!placed || !loaded) return null;
  const loadedParent = loaded.parent_id ?? null;
  if (placed.parentId === loadedParent && placed.index === loaded.order) return null;
  return { parentId: placed.parentId, index: placed.index };
}

/**
 * The list as the service leaves it after deleting `deleted`: its children move up to its
 * parent, after the parent's other children, and that level is numbered again. Works on a list
 * that still holds the deleted activity or no longer does.
 */
export function reparentAfterDelete(
  activities: readonly Activity[],
  deleted: Activity,
): Activity[] {
  const remaining = activities.filter((activity) => activity.id !== deleted.id);
  const parent = deleted.parent_id ?? null;
  const children = remaining.filter((activity) => activity.parent_id === deleted.id).sort(byOrder);
  if (children.length === 0) return remaining;
  const siblings = remaining
    .filter((activity) => (activity.parent_id ?? null) === parent && activity.id !== deleted.id)
    .sort(byOrder);
  const order = new Map<number, number>();
  [...siblings, ...children].forEach((activity, index) => order.set(activity.id, index));
  return remaining.map((activity) => {
    const position = order.get(activity.id);
    if (position === undefined) return activity;
    return { ...activity, parent_id: parent, order: position };
  });
}
