import { useEffect, useMemo, type CSSProperties } from 'react';

import { isHostPresent } from '@/core/api-client';

/**
 * The desktop app's webview paints on the CPU: every frame of a smooth animation is a full
 * repaint, and a running timer's ping, ring, wave and bubbles kept most of a core busy. There
 * the running marks move in steps of this length instead, and the engine draws only a frame
 * per step. Every step-animated duration and keyframe interval is a multiple of it, so all
 * the marks step on the same frames.
 */
export const MOTION_STEP_MS = 250;

/**
 * Where the steps fall within each wall-clock second: just after the shared clock's wake and
 * the render it starts, so a step and the new digits are drawn in the same frame.
 */
export const MOTION_STEP_OFFSET_MS = 12;

/** The class that switches the running marks below it to their stepped forms. */
export const STEPPED_MOTION_CLASS = 'stepped-motion';

/**
 * How far into its cycle an animation starting now must begin (as a negative delay) for its
 * steps to land on the shared step grid.
 */
export function stepPhaseMs(now: number): number {
  const into = (((now - MOTION_STEP_OFFSET_MS) % MOTION_STEP_MS) + MOTION_STEP_MS) % MOTION_STEP_MS;
  return into === 0 ? 0 : -into;
}

/** How far a stepped animation's steps may sit off the grid before it is moved onto it. */
const ALIGN_TOLERANCE_MS = 2;

/** The minimal view of an animation that alignment needs (`Animation` in a browser). */
export interface SteppedAnimation {
  startTime: number | null;
  /** The animation's delay in ms, negative when it starts part way through its cycle. */
  readonly delay: number;
}

/**
 * The start time (on the document timeline) that puts an animation's steps on the shared grid,
 * at most one step earlier than it would start, so it jumps ahead at most one step; null when
 * it is on the grid already. `timeOrigin` is the timeline's zero in wall-clock ms.
 */
export function alignedStartTime(
  animation: SteppedAnimation,
  timelineNow: number,
  timeOrigin: number,
): number | null {
  const start = animation.startTime ?? timelineNow;
  const wallFirstStep = timeOrigin + start + animation.delay - MOTION_STEP_OFFSET_MS;
  const off = ((wallFirstStep % MOTION_STEP_MS) + MOTION_STEP_MS) % MOTION_STEP_MS;
  if (off <= ALIGN_TOLERANCE_MS || off >= MOTION_STEP_MS - ALIGN_TOLERANCE_MS) return null;
  return start - off;
}

/**
 * Moves every stepped animation on the page onto the shared grid. The phase a mark takes when it
 * renders assumes its animations start then, but the engine starts them at its next frame, which
 * on a busy page comes tens of milliseconds later and at a different moment for each mark; the
 * marks then step on different frames and the webview draws several times as many.
 */
export function alignSteppedAnimations(): void {
  if (typeof document.getAnimations !== 'function') return;
  const now = document.timeline?.currentTime;
  if (typeof now !== 'number') return;
  for (const animation of document.getAnimations()) {
    const effect = animation.effect;
    const target = effect instanceof KeyframeEffect ? effect.target : null;
    if (!target?.closest(`.${STEPPED_MOTION_CLASS}`)) continue;
    const delay = Number(effect?.getTiming().delay ?? 0);
    const start = alignedStartTime(
      { startTime: typeof animation.startTime === 'number' ? animation.startTime : null, delay },
      now,
      performance.timeOrigin,
    );
    if (start !== null) animation.startTime = start;
  }
}

export interface SteppedMotion {
  className: string | undefined;
  style: CSSProperties | undefined;
}

/**
 * The stepped form for a running mark that starts animating now, in the desktop app; nothing in
 * a browser, whose compositor runs the smooth animations without repainting.
 */
export function useSteppedMotion(active: boolean): SteppedMotion {
  const stepped = active && isHostPresent();
  useEffect(() => {
    if (!stepped) return;
    // The mark's animations exist once the engine has styled it, at the latest by its next frame.
    const frame = requestAnimationFrame(alignSteppedAnimations);
    return () => cancelAnimationFrame(frame);
  }, [stepped]);
  return useMemo(() => {
    if (!active || !isHostPresent()) return { className: undefined, style: undefined };
    // The phase is taken when the mark starts, which is when its animations start.
    const style = { '--motion-phase': `${stepPhaseMs(Date.now())}ms` } as CSSProperties;
    return { className: STEPPED_MOTION_CLASS, style };
  }, [active]);
}
