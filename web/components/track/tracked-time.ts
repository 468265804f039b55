import { useRef } from 'react';

import { elapsedSeconds, useSharedNow } from '@/components/time-tracking';
import type { TimeEntry, TrackedTime } from '@/core/records';

/** The stopped part of a timer stays on screen only when it was at least this long. */
export const MIN_FROZEN_SECONDS = 5;

const STALE_CLOCK_MS = 1_500;

/** Seconds of an activity's `todayTrackedTime`; absent counts as zero. */
export function trackedTimeSeconds(tracked: TrackedTime | null | undefined): number {
  if (!tracked) return 0;
  return (tracked.hours || 0) * 3600 + (tracked.minutes || 0) * 60 + (tracked.seconds || 0);
}

/** Where today's part of a running entry begins. */
export function runningStart(entry: TimeEntry | null | undefined): string | null {
  if (!entry) return null;
  return entry.today_start_time ?? entry.start_time ?? null;
}

function dayNumber(ms: number): number {
  const day = new Date(ms);
  return day.getFullYear() * 10_000 + (day.getMonth() + 1) * 100 + day.getDate();
}

export interface TrackedTimeState {
  /** Time just tracked, kept until the server's new total arrives. */
  frozen: number;
  /** The live amount of the last update. */
  lastLive: number;
  /** The server total last seen, in seconds; null before the first update. */
  server: number | null;
  /** Calendar day (yyyymmdd) of the clock value last used while running. */
  day: number | null;
  running: boolean;
  /** Set when the day changed under a running timer: the old day's total no longer counts. */
  serverVoid: boolean;
}

export interface TrackedTimeInput {
  /** The activity's total from the server, in seconds. */
  serverSeconds: number;
  running: boolean;
  /** Start of the running entry (today's part of it, when the service says so). */
  start: string | Date | null | undefined;
  /** The shared clock's time in milliseconds. */
  now: number;
  /** Badges follow the calendar day; tiles do not. */
  followDay: boolean;
}

export const INITIAL_TRACKED_TIME: TrackedTimeState = {
  frozen: 0,
  lastLive: 0,
  server: null,
  day: null,
  running: false,
  serverVoid: false,
};

/**
 * One update of the time shown for an activity: the server's total, plus what was just tracked
 * until the server counts it, plus the running part. Pure; the caller keeps the state.
 */
export function advanceTrackedTime(
  previous: TrackedTimeState,
  input: TrackedTimeInput,
): { state: TrackedTimeState; shown: number } {
  const state = { ...previous };
  if (state.server !== input.serverSeconds) {
    state.frozen = 0;
    state.lastLive = 0;
    state.server = input.serverSeconds;
    state.serverVoid = false;
  }

  if (state.running && !input.running && state.lastLive >= MIN_FROZEN_SECONDS) {
    state.frozen += state.lastLive;
  }
  if (!input.running) state.lastLive = 0;

  let live = 0;
  if (input.running) {
    live = elapsedSeconds(input.start, input.now, true);
    if (input.followDay) {
      const today = dayNumber(input.now);
      if (state.day !== null && state.day !== today) {
        state.frozen = 0;
        state.serverVoid = true;
      }
      state.day = today;
    }
    state.lastLive = live;
  }
  state.running = input.running;

  const server = state.serverVoid ? 0 : input.serverSeconds;
  // NOTE: the live part counts in every update, also the one that brings a new server total:
  // that total holds finished time only, so leaving the live part out would dip for a moment.
  return { state, shown: server + state.frozen + live };
}

export interface UseTrackedSecondsOptions {
  serverSeconds: number;
  running: boolean;
  start: string | Date | null | undefined;
  /** Apply the day reset and the day guard (badges); tiles leave it off. */
  followDay?: boolean;
}

/**
 * The seconds to show for an activity, ticking once per second on the shared clock while it
 * runs. Only a running activity subscribes to the clock, so the rest of a list stays still.
 */
export function useTrackedSeconds({
  serverSeconds,
  running,
  start,
  followDay = true,
}: UseTrackedSecondsOptions): number {
  const clockNow = useSharedNow(running);
  // The shared clock only moves while some timer listens; on the first render after a start
  // it can be far behind (even on an earlier day), so a stale value gives way to the wall clock.
  const wallNow = Date.now();
  const now = running && wallNow - clockNow < STALE_CLOCK_MS ? clockNow : wallNow;
  const state = useRef<TrackedTimeState>(INITIAL_TRACKED_TIME);
  // NOTE: advancing is idempotent for equal inputs, so a repeated render changes nothing.
  const next = advanceTrackedTime(state.current, {
    serverSeconds,
    running,
    start,
    now,
    followDay,
  });
  state.current = next.state;
  return next.shown;
}
