import { trackedTimeSeconds } from '@/components/track';
import type { Activity, Area } from '@/core/records';

/** Grey of an area without a colour, and of the "Unassigned" group. */
export const NO_AREA_COLOR = '#6b7280';

export interface AreaGroupRow {
  activity: Activity;
  /** This activity's share of the group, in per cent. */
  percentage: number;
}

export interface AreaGroup {
  /** Null for "Unassigned". */
  areaId: number | null;
  name: string;
  color: string;
  rows: AreaGroupRow[];
  /** Sum of each row's share of its server total, in seconds. */
  serverSeconds: number;
}

function isTrackable(activity: Activity): boolean {
  return activity.trackable !== false;
}

/**
 * Trackable activities grouped by area in the area list's order, an activity split between
 * areas listed in each; "Unassigned" last. Group totals count each activity's share only.
 */
export function groupByArea(activities: readonly Activity[], areas: readonly Area[]): AreaGroup[] {
  const trackable = activities.filter(isTrackable);
  const groups: AreaGroup[] = [];
  for (const area of areas) {
    const rows: AreaGroupRow[] = [];
    for (const activity of trackable) {
      const assignment = (activity.assignments ?? []).find((a) => a.area_id === area.id);
      if (assignment) rows.push({ activity, percentage: assignment.percentage });
    }
    if (rows.length === 0) continue;
    groups.push({
      areaId: area.id,
      name: area.name,
      color: area.color ?? NO_AREA_COLOR,
      rows,
      serverSeconds: rows.reduce(
        (sum, row) =>
          sum +
          Math.round((trackedTimeSeconds(row.activity.todayTrackedTime) * row.percentage) / 100),
        0,
      ),
    });
  }
  const unassigned = trackable.filter((activity) => (activity.assignments ?? []).length === 0);
  if (unassigned.length > 0) {
    groups.push({
      areaId: null,
      name: 'Unassigned',
      color: NO_AREA_COLOR,
      rows: unassigned.map((activity) => ({ activity, percentage: 100 })),
      serverSeconds: unassigned.reduce(
        (sum, activity) => sum + trackedTimeSeconds(activity.todayTrackedTime),
        0,
      ),
    });
  }
  return groups;
}

export interface LetterGroup {
  letter: string;
  activities: Activity[];
}

/** Trackable activities by name, grouped under the upper-cased first character ("#" if none). */
export function groupAlphabetically(activities: readonly Activity[]): LetterGroup[] {
  const sorted = activities.filter(isTrackable).sort((a, b) => a.name.localeCompare(b.name));
  const groups: LetterGroup[] = [];
  for (const activity of sorted) {
    const first = Array.from(activity.name)[0];
    const letter = first ? first.toUpperCase() : '#';
    const last = groups[groups.length - 1];
    if (last && last.letter === letter) last.activities.push(activity);
    else groups.push({ letter, activities: [activity] });
  }
  return groups;
}

export interface TreeNode {
  activity: Activity;
  depth: number;
  children: TreeNode[];
  /** Its own server total plus all its descendants', in seconds. */
  totalSeconds: number;
  /** Set when it or a descendant is the running activity. */
  containsRunning: boolean;
}

function byOrder(a: Activity, b: Activity): number {
  return (a.order ?? 0) - (b.order ?? 0);
}

/**
 * The activities as a tree by `parent_id`. An activity whose parent is missing becomes a root;
 * one caught in a parent cycle is lifted to a root where the cycle is first met, so the tree
 * always ends and no activity is lost.
 */
export function buildActivityTree(
  activities: readonly Activity[],
  runningActivityId: number | null,
): TreeNode[] {
  const ids = new Set(activities.map((activity) => activity.id));
  const childrenOf = new Map<number, Activity[]>();
  const roots: Activity[] = [];
  for (const activity of activities) {
    const parent = activity.parent_id;
    if (parent === null || parent === undefined || !ids.has(parent) || parent === activity.id) {
      roots.push(activity);
    } else {
      const siblings = childrenOf.get(parent) ?? [];
      siblings.push(activity);
      childrenOf.set(parent, siblings);
    }
  }

  const placed = new Set<number>();
  const build = (activity: Activity, depth: number): TreeNode => {
    placed.add(activity.id);
    const children = (childrenOf.get(activity.id) ?? [])
      .filter((child) => !placed.has(child.id))
      .sort(byOrder)
      .map((child) => build(child, depth + 1));
    return {
      activity,
      depth,
      children,
      totalSeconds:
        trackedTimeSeconds(activity.todayTrackedTime) +
        children.reduce((sum, child) => sum + child.totalSeconds, 0),
      containsRunning:
        activity.id === runningActivityId || children.some((child) => child.containsRunning),
    };
  };

  const tree = [...roots].sort(byOrder).map((root) => build(root, 0));
  // Whatever is left sits in a parent cycle: each first member met becomes a root.
  for (const activity of activities) {
    if (!placed.has(activity.id)) tree.push(build(activity, 0));
  }
  return tree;
}
