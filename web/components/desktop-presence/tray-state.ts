import type { Activity, TimeEntry } from '@/core/records';

/** How many recent activities the tray offers to switch to. */
export const TRAY_RECENT_LIMIT = 5;

/** What the tray shows, as the host's "set_tray_state" command takes it. */
export interface TrayState {
  running: { name: string; startedAt: number } | null;
  recent: { id: number; name: string }[];
}

export const EMPTY_TRAY_STATE: TrayState = { running: null, recent: [] };

/** A tracking choice made in the tray menu. */
export type TrayChoice = { action: 'stop' } | { action: 'start'; activityId: number };

/**
 * The tray's content: the running entry and the most recent activities that can still be
 * tracked (ids the activity list no longer knows, or folders, are left out).
 */
export function buildTrayState(
  entry: TimeEntry | null,
  activities: readonly Activity[],
  recentIds: readonly number[],
): TrayState {
  const startedAt = entry?.is_active ? Date.parse(entry.start_time) : NaN;
  const byId = new Map(activities.map((activity) => [activity.id, activity]));
  const recent: TrayState['recent'] = [];
  for (const id of recentIds) {
    if (recent.length === TRAY_RECENT_LIMIT) break;
    const activity = byId.get(id);
    if (!activity?.trackable || recent.some((item) => item.id === id)) continue;
    recent.push({ id, name: activity.name });
  }
  return {
    running: entry && Number.isFinite(startedAt) ? { name: entry.activity_name, startedAt } : null,
    recent,
  };
}

/** Reads a tray-choice event's payload; anything else is null. */
export function readTrayChoice(payload: unknown): TrayChoice | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { action, activityId } = payload as { action?: unknown; activityId?: unknown };
  if (action === 'stop') return { action };
  if (action === 'start' && typeof activityId === 'number' && Number.isSafeInteger(activityId)) {
    return { action, activityId };
  }
  return null;
}

/**
 * Sends values one at a time, in order, and while one is on its way keeps only the newest to
 * send next: a burst of changes costs two calls and always ends on the last value.
 */
export function createLatestSender<T>(send: (value: T) => Promise<unknown>): (value: T) => void {
  let busy = false;
  let pending: { value: T } | null = null;
  const next = (value: T) => {
    busy = true;
    send(value)
      .catch(() => undefined)
      .finally(() => {
        const queued = pending;
        pending = null;
        if (queued) next(queued.value);
        else busy = false;
      });
  };
  return (value: T) => {
    if (busy) pending = { value };
    else next(value);
  };
}
