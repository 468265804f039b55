import { useEffect, useState } from 'react';

type Subscriber = (now: number) => void;

// One loop for the whole page: every timer on screen ticks in the same frame.
const clock = {
  now: Date.now(),
  second: Math.floor(Date.now() / 1000),
  /** The second the subscribers were last told about. */
  announced: Math.floor(Date.now() / 1000),
  subscribers: new Set<Subscriber>(),
  frame: null as number | null,
};

/**
 * The clock's time, moved to the present when no frame has moved it this second. While nobody
 * listens the loop sleeps (and in a hidden window frames stop), so `now` can be hours or days
 * old; no reader may draw from that.
 */
function present(): number {
  const t = Date.now();
  const second = Math.floor(t / 1000);
  if (second !== clock.second) {
    clock.second = second;
    clock.now = t;
  }
  return clock.now;
}

function step(): void {
  clock.frame = null;
  const t = present();
  if (clock.second !== clock.announced) {
    clock.announced = clock.second;
    for (const subscriber of [...clock.subscribers]) subscriber(t);
  }
  if (clock.subscribers.size > 0) clock.frame = requestAnimationFrame(step);
}

/** Adds a subscriber to the shared clock; returns the unsubscribe function. */
export function subscribeSharedClock(subscriber: Subscriber): () => void {
  present();
  clock.subscribers.add(subscriber);
  if (clock.subscribers.size === 1 && clock.frame === null)
    clock.frame = requestAnimationFrame(step);
  return () => {
    clock.subscribers.delete(subscriber);
    if (clock.subscribers.size === 0 && clock.frame !== null) {
      cancelAnimationFrame(clock.frame);
      clock.frame = null;
    }
  };
}

export function sharedClockNow(): number {
  return present();
}

/** The shared clock's time in ms; the caller re-renders once per wall-clock second while enabled. */
export function useSharedNow(enabled = true): number {
  const [now, setNow] = useState(present);
  useEffect(() => {
    if (!enabled) return;
    const unsubscribe = subscribeSharedClock(setNow);
    setNow(present());
    return unsubscribe;
  }, [enabled]);
  return now;
}

function localMidnight(ms: number): number {
  const day = new Date(ms);
  day.setHours(0, 0, 0, 0);
  return day.getTime();
}

/** Whole seconds from `start` to `now`, never negative; from local midnight when clamped. */
export function elapsedSeconds(
  start: string | Date | null | undefined,
  now: number,
  clampToToday = true,
): number {
  if (!start) return 0;
  let s = (start instanceof Date ? start : new Date(start)).getTime();
  if (Number.isNaN(s)) return 0;
  if (clampToToday) s = Math.max(s, localMidnight(now));
  return Math.max(0, Math.floor((now - s) / 1000));
}

export function useElapsedSeconds(
  start: string | Date | null | undefined,
  enabled = true,
  clampToToday = true,
): number {
  const now = useSharedNow(enabled);
  return enabled ? elapsedSeconds(start, now, clampToToday) : 0;
}
