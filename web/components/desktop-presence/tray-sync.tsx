import { useEffect, useMemo, useRef, useState } from 'react';

import { invoke, isHostPresent } from '@/components/host-bridge';
import { toggleActivityTracking, useTimeTracking } from '@/components/time-tracking';
import type { TrackingControls } from '@/components/time-tracking/tracking-rule';
import { apiClient } from '@/core/api-client';
import { useAuth } from '@/core/auth-provider';
import { dataStore, useDataStore } from '@/core/data-store';

import {
  buildTrayState,
  createLatestSender,
  EMPTY_TRAY_STATE,
  readTrayChoice,
  type TrayChoice,
} from './tray-state';
import { useHostEvent } from './use-host-event';

/** Lets React show the outcome of one tray choice before the next is judged against it. */
function nextRender(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/** Stop and the one-click rule, for a choice made in the tray. */
export async function applyTrayChoice(
  tracking: TrackingControls,
  choice: TrayChoice,
): Promise<void> {
  if (choice.action === 'start') {
    await toggleActivityTracking(tracking, choice.activityId);
    return;
  }
  if (!tracking.currentEntry) return;
  try {
    await tracking.stopTracking();
  } catch (error) {
    console.error('Failed to stop tracking from the tray:', error);
  }
}

/**
 * Keeps the desktop tray's readout and quick-switch menu in step with the tracking state, and
 * carries out what the person chooses there. Renders nothing; outside the desktop app it does
 * nothing at all.
 */
export function TraySync(): null {
  const { isAuthenticated } = useAuth();
  const tracking = useTimeTracking();
  const activities = useDataStore((s) => s.activities);
  const [recentIds, setRecentIds] = useState<number[]>([]);
  const entry = tracking.currentEntry;
  const host = isHostPresent();

  useEffect(() => {
    if (!host || !isAuthenticated) return;
    dataStore.fetchActivities().catch(() => undefined);
  }, [host, isAuthenticated]);

  // Every start, switch and stop changes what was tracked last.
  useEffect(() => {
    if (!host || !isAuthenticated) {
      setRecentIds([]);
      return;
    }
    let current = true;
    apiClient.getRecentActivityIds().then(
      (ids) => {
        if (current) setRecentIds(ids);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [host, isAuthenticated, entry?.id, entry?.is_active]);

  const state = useMemo(
    () => (isAuthenticated ? buildTrayState(entry, activities, recentIds) : EMPTY_TRAY_STATE),
    [isAuthenticated, entry, activities, recentIds],
  );
  const stateKey = JSON.stringify(state);
  const send = useRef(
    createLatestSender((value: typeof state) =>
      invoke('set_tray_state', value as unknown as Record<string, unknown>),
    ),
  );
  useEffect(() => {
    if (host) send.current(JSON.parse(stateKey) as typeof state);
  }, [host, stateKey]);

  // Choices run one after another, each judged against the state the previous one left.
  const controls = useRef<TrackingControls>(tracking);
  controls.current = tracking;
  const signedIn = useRef(isAuthenticated);
  signedIn.current = isAuthenticated;
  const queue = useRef<Promise<void>>(Promise.resolve());
  useHostEvent('tray-choice', (payload) => {
    const choice = readTrayChoice(payload);
    if (!choice) return;
    queue.current = queue.current.then(async () => {
      if (!signedIn.current) return;
      await applyTrayChoice(controls.current, choice);
      await nextRender();
    });
  });

  return null;
}
