import { useMemo, type CSSProperties } from 'react';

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

export interface SteppedMotion {
  className: string | undefined;
  style: CSSProperties | undefined;
}

/**
 * The stepped form for a running mark that starts animating now, in the desktop app; nothing in
 * a browser, whose compositor runs the smooth animations without repainting.
 */
export function useSteppedMotion(active: boolean): SteppedMotion {
  return useMemo(() => {
    if (!active || !isHostPresent()) return { className: undefined, style: undefined };
    // The phase is taken when the mark starts, which is when its animations start.
    const style = { '--motion-phase': `${stepPhaseMs(Date.now())}ms` } as CSSProperties;
    return { className: STEPPED_MOTION_CLASS, style };
  }, [active]);
}
