import type { TimeEntry } from '@/core/records';

export interface TrackingControls {
  currentEntry: TimeEntry | null;
  startTracking: (activityId: number) => Promise<void>;
  switchTracking: (activityId: number) => Promise<void>;
  stopTracking: () => Promise<void>;
}

/**
 * The single-control rule every screen applies when the user activates an activity: stop it when
 * it runs, switch to it when another runs, start it otherwise. Failures are only logged; the
 * provider already holds the error.
 */
export async function toggleActivityTracking(
  tracking: TrackingControls,
  activityId: number,
): Promise<void> {
  const { currentEntry } = tracking;
  try {
    if (currentEntry && currentEntry.activity_id === activityId) await tracking.stopTracking();
    else if (currentEntry) await tracking.switchTracking(activityId);
    else await tracking.startTracking(activityId);
  } catch (error) {
    console.error('Failed to update tracking:', error);
  }
}
