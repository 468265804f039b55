/** Rules of the fullscreen surface's two panes, kept apart from the DOM so they can be tested. */

export type Pane = 'tracking' | 'history';

/** A gesture is judged once it has moved this far in either direction. */
export const DRAG_DECIDE_PX = 10;
/** A drag switches panes when it travels more than this share of the window's width. */
export const DRAG_SWITCH_SHARE = 0.25;
/** Movement beyond either end follows the pointer at this rate. */
export const RUBBER_BAND = 1 / 3;
export const WHEEL_SETTLE_MS = 150;
export const WHEEL_SWITCH_SUM = 80;

/** Horizontal when the sideways distance is the larger; null until the gesture has moved enough. */
export function decideGesture(dx: number, dy: number): 'horizontal' | 'vertical' | null {
  if (Math.abs(dx) <= DRAG_DECIDE_PX && Math.abs(dy) <= DRAG_DECIDE_PX) return null;
  return Math.abs(dx) > Math.abs(dy) ? 'horizontal' : 'vertical';
}

/** The strip's offset while dragging by `dx` from the pane's resting place. */
export function dragOffset(pane: Pane, dx: number, width: number): number {
  const base = pane === 'tracking' ? 0 : -width;
  const raw = base + dx;
  if (raw > 0) return raw * RUBBER_BAND;
  if (raw < -width) return -width + (raw + width) * RUBBER_BAND;
  return raw;
}

/** The pane a released drag lands on. */
export function paneAfterDrag(pane: Pane, dx: number, width: number): Pane {
  const far = Math.abs(dx) > width * DRAG_SWITCH_SHARE;
  if (far && dx < 0 && pane === 'tracking') return 'history';
  if (far && dx > 0 && pane === 'history') return 'tracking';
  return pane;
}

/** The pane after a settled run of wheel movement summing to `sum`. */
export function paneAfterWheel(pane: Pane, sum: number): Pane {
  if (sum > WHEEL_SWITCH_SUM && pane === 'tracking') return 'history';
  if (sum < -WHEEL_SWITCH_SUM && pane === 'history') return 'tracking';
  return pane;
}

/** The sideways part of a wheel event: its horizontal delta, or the vertical one under Shift. */
export function wheelDelta(event: { deltaX: number; deltaY: number; shiftKey: boolean }): number {
  if (event.deltaX !== 0) return event.deltaX;
  return event.shiftKey ? event.deltaY : 0;
}
