import { useEffect, useState } from 'react';

type Subscriber = (now: number) => void;

// One timer for the whole page: every timer on screen ticks in the same task, so React renders
// them in one pass. It wakes once per wall-clock second, just after the boundary, rather than
// on every animation frame: a timer runs all day, and each wake-up costs battery.
const clock = {
  now: Date.now(),
  second: Math.floor(Date.now() / 1000),
  /** The second the subscribers were last told about. */
  announced: Math.floor(Date.now() / 1000),
  subscribers: new Set<Subscriber>(),
  timer: null as ReturnType<typeof setTimeout> | null,
  watchingVisibility: false,
};

// Timers may fire a little before the instant asked for, depending on the engine's clock; the
// slack keeps a wake from landing just short of the boundary and having to sleep again.
const BOUNDARY_SLACK_MS = 4;

/**
 * The clock's time, moved to the present when no wake has moved it this second. While nobody
 * listens (or the page is hidden) the clock sleeps, so `now` can be hours or days old; no
 * reader may draw from that.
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

function pageHidden(): boolean {
  return typeof document !== 'undefined' && document.visibilityState === 'hidden';
}

function announce(): void {
  const t = present();
  if (clock.second === clock.announced) return;
  clock.announced = clock.second;
  for (const subscriber of [...clock.subscribers]) subscriber(t);
}

function stop(): void {
  if (clock.timer !== null) clearTimeout(clock.timer);
  clock.timer = null;
}

function schedule(): void {
  stop();
  if (clock.subscribers.size === 0 || pageHidden()) return;
  const delay = 1000 - (Date.now() % 1000) + BOUNDARY_SLACK_MS;
  clock.timer = setTimeout(wake, delay);
}

function wake(): void {
  clock.timer = null;
  announce();
  schedule();
}

// A hidden or minimised window shows no timer, so the clock sleeps; coming back, the timers
// jump to the present at once instead of waiting for the next boundary.
function onVisibilityChange(): void {
  if (pageHidden()) {
    stop();
    return;
  }
  announce();
  schedule();
}

function watchVisibility(watch: boolean): void {
  if (typeof document === 'undefined' || clock.watchingVisibility === watch) return;
  clock.watchingVisibility = watch;
  if (watch) document.addEventListener('visibilitychange', onVisibilityChange);
  else document.removeEventListener('visibilitychange', onVisibilityChange);
}

/** Adds a subscriber to the shared clock; returns the unsubscribe function. */
export function subscribeSharedClock(subscriber: Subscriber): () => void {
  present();
  clock.subscribers.add(subscriber);
  if (clock.subscribers.size === 1) {
    watchVisibility(true);
    schedule();
  }
  return () => {
    clock.subscribers.delete(subscriber);
    if (clock.subscribers.size === 0) {
      stop();
      watchVisibility(false);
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
