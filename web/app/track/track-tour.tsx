import { useEffect, useRef } from 'react';
import { useNavigate } from 'react-router';

import { GuidedTour, type TourStep } from '@/components/guided-tour/guided-tour';
import type { TourParams } from '@/components/guided-tour/tour-address';
import { useTimeTracking } from '@/components/time-tracking';
import { apiClient } from '@/core/api-client';
import { useAuth } from '@/core/auth-provider';
import { dataStore } from '@/core/data-store';
import { usesAreas, type Activity } from '@/core/records';

export const SWITCH_DELAY_MS = 5_000;

/** The one or two activities the tour tracks: ideally from two different areas. */
export function tourActivities(activities: readonly Activity[]): Activity[] {
  const trackable = activities.filter((activity) => activity.trackable !== false);
  if (trackable.length < 2) return trackable;
  const [first, ...rest] = trackable as [Activity, ...Activity[]];
  const firstArea = first.assignments?.[0]?.area_id;
  const second =
    rest.find((activity) => activity.assignments?.[0]?.area_id !== firstArea) ?? rest[0];
  return second ? [first, second] : [first];
}

function tileSelector(id: number | undefined): string {
  return id === undefined ? '[data-tour="activity-tile"]' : `[data-tour="activity-tile-${id}"]`;
}

function exists(selector: string): boolean {
  return document.querySelector(selector) !== null;
}

/** The track screen's part of the onboarding tour: start a timer, then switch it. */
export function TrackTour({
  activities,
  params,
}: {
  activities: readonly Activity[];
  params: TourParams;
}) {
  const navigate = useNavigate();
  const { user, updateUser } = useAuth();
  const tracking = useTimeTracking();
  const latest = useRef(tracking);
  latest.current = tracking;
  const switchTimer = useRef<number | null>(null);

  useEffect(
    () => () => {
      if (switchTimer.current !== null) window.clearTimeout(switchTimer.current);
    },
    [],
  );

  const [first, second] = tourActivities(activities);
  const quote = (activity: Activity) => `"${activity.name}"`;
  const secondTile =
    second && exists(tileSelector(second.id)) ? tileSelector(second.id) : tileSelector(undefined);
  const total = params.total === undefined ? '' : String(params.total);

  const steps: TourStep[] = [
    {
      id: 'start-tracking',
      target: tileSelector(undefined),
      title: 'Track Your Time',
      body: first
        ? `Tap any tile to start tracking. Let’s try — we’ll start ${quote(first)} for you.`
        : 'Tap any activity tile to start tracking time. Goal progress fills from the bottom.',
      passClicks: true,
      condition: () => exists(tileSelector(undefined)),
      onEnter: () => {
        if (first && !latest.current.currentEntry) {
          latest.current.startTracking(first.id).catch((error: unknown) => {
            console.error('Failed to update tracking:', error);
          });
        }
      },
    },
    {
      id: 'switch-tracking',
      target: secondTile,
      title: 'Switch Activities',
      body: second
        ? `Now let’s switch to ${quote(second)} — just tap another tile and the timer moves instantly.`
        : 'Tap another tile to switch — the timer moves instantly.',
      nextLabel: 'Continue',
      passClicks: true,
      condition: () => second !== undefined,
      onEnter: () => {
        if (!second) return;
        if (switchTimer.current !== null) window.clearTimeout(switchTimer.current);
        switchTimer.current = window.setTimeout(() => {
          switchTimer.current = null;
          const current = latest.current;
          if (current.currentEntry?.activity_id === second.id) return;
          const change = current.currentEntry
            ? current.switchTracking(second.id)
            : current.startTracking(second.id);
          change.catch((error: unknown) => console.error('Failed to update tracking:', error));
        }, SWITCH_DELAY_MS);
      },
    },
  ];

  const onComplete = () => {
    void navigate(`/history?tour=onboarding&offset=${params.offset + 2}&total=${total}`);
  };

  const onSkip = async () => {
    try {
      const updated = await apiClient.completeOnboarding(usesAreas(user));
      updateUser(updated);
      dataStore.clearCache();
    } catch (error) {
      console.error('Failed to complete onboarding:', error);
    }
    void navigate('/track');
  };

  return (
    <GuidedTour
      steps={steps}
      onComplete={onComplete}
      onSkip={() => void onSkip()}
      globalOffset={params.offset}
      globalTotal={params.total}
      startFromEnd={params.startFromEnd}
      onBackToPreviousPage={() => {
        void navigate(
          `/settings/activities?tour=onboarding&offset=${params.offset - 3}&total=${total}&startFromEnd=1`,
        );
      }}
    />
  );
}
