/**
 * The guided tour's rules as plain functions: which step comes next, what the card shows, where
 * it goes and which clicks get through. The component in guided-tour.tsx only wires them to the
 * page.
 */

export const DEFAULT_NEXT_LABEL = 'Next';
/** A `nextLabel` that hides the forward button: the step moves on by itself. */
export const NO_NEXT_BUTTON = '__none__';
/** A `nextLabel` that ends the tour. */
export const FINISH_LABEL = 'Finish';

export const CARD_WIDTH = 380;
export const WIDE_WINDOW_MIN = 640;
/** Room kept free under the card at the bottom of the window. */
export const BOTTOM_RESERVE = 64;
/** The height the card is planned with when choosing a side of the target. */
export const CARD_ROOM = 212;
export const CARD_CLAMP_ROOM = 216;
export const CARD_GAP = 12;
export const EDGE_MARGIN = 16;
/** The highlighted window extends this far around the target. */
export const HIGHLIGHT_PADDING = 8;
export const HIGHLIGHT_RADIUS = 12;
/** Clicks this close to a `passClicks` target still reach it. */
export const PASS_CLICK_SLOP = 8;
/** A target may stick out of its scroll area by this much and still count as shown. */
export const SCROLL_AREA_TOLERANCE = 1;
export const NARROW_TOP_THRESHOLD = 0.55;
export const DIALOG_SCROLL_DELAY_MS = 350;
export const DIALOG_SCROLL_OFFSET = 16;
export const DIALOG_OPEN_ADVANCE_MS = 400;

export interface TourStep {
  id: string;
  /** CSS selector of the element to highlight, usually `[data-tour="..."]`. */
  target?: string;
  title: string;
  body: string;
  /** Forward button label; "Next" by default. */
  nextLabel?: string;
  /** Runs each time the step becomes current. */
  onEnter?: () => void;
  /** Runs on the forward button; yielding true (or a promise of it) means the step moved on. */
  onNext?: () => unknown;
  /** A step whose condition fails is skipped in both directions. */
  condition?: () => boolean;
  /** Let clicks on the target through. */
  passClicks?: boolean;
}

export interface Rect {
  top: number;
  left: number;
  width: number;
  height: number;
}

export interface Viewport {
  width: number;
  height: number;
}

function holds(step: TourStep | undefined): boolean {
  return step !== undefined && (step.condition ? step.condition() : true);
}

/** The step a tour opens on; -1 for a tour without steps. */
export function startIndex(steps: readonly TourStep[], startFromEnd = false): number {
  if (steps.length === 0) return -1;
  if (!startFromEnd) return 0;
  for (let i = steps.length - 1; i >= 0; i -= 1) if (holds(steps[i])) return i;
  return steps.length - 1;
}

/** The next later step whose condition holds, or null past the end. */
export function nextIndex(steps: readonly TourStep[], current: number): number | null {
  for (let i = current + 1; i < steps.length; i += 1) if (holds(steps[i])) return i;
  return null;
}

/** The nearest earlier step whose condition holds, or null before the first. */
export function previousIndex(steps: readonly TourStep[], current: number): number | null {
  for (let i = Math.min(current, steps.length) - 1; i >= 0; i -= 1) if (holds(steps[i])) return i;
  return null;
}

/**
 * Whether the card offers "Back". A card beside its target on a wide window has none: the
 * target is the point of that step.
 */
export function hasBackButton(options: {
  hasEarlierStep: boolean;
  hasPreviousPage: boolean;
  anchored: boolean;
  wide: boolean;
}): boolean {
  if (options.anchored && options.wide) return false;
  return options.hasEarlierStep || options.hasPreviousPage;
}

/** "3 / 10": the step's place in the whole (possibly chained) tour. */
export function counterText(globalOffset: number, index: number, globalTotal: number): string {
  return `${globalOffset + index + 1} / ${globalTotal}`;
}

export type CardPlacement =
  | { kind: 'centered' }
  | { kind: 'anchored'; top: number; left: number; width: number }
  | { kind: 'top' | 'bottom'; margin: number };

/** Where the card goes for a target rectangle (null when the step has no visible target). */
export function placeCard(viewport: Viewport, target: Rect | null): CardPlacement {
  if (viewport.width < WIDE_WINDOW_MIN) {
    const targetBottom = target ? target.top + target.height : null;
    const atTop = targetBottom !== null && targetBottom > viewport.height * NARROW_TOP_THRESHOLD;
    return { kind: atTop ? 'top' : 'bottom', margin: EDGE_MARGIN };
  }
  if (!target) return { kind: 'centered' };

  const usableBottom = viewport.height - BOTTOM_RESERVE;
  const visibleTop = Math.max(target.top, 0);
  const visibleBottom = Math.min(target.top + target.height, viewport.height);

  let top: number;
  if (usableBottom - visibleBottom >= CARD_ROOM) top = visibleBottom + CARD_GAP;
  else if (visibleTop >= CARD_ROOM) top = visibleTop - CARD_ROOM;
  else top = EDGE_MARGIN;
  top = Math.max(EDGE_MARGIN, Math.min(top, usableBottom - CARD_CLAMP_ROOM));

  const centred = target.left + target.width / 2 - CARD_WIDTH / 2;
  const maxLeft = viewport.width - CARD_WIDTH - EDGE_MARGIN;
  const left = Math.max(EDGE_MARGIN, Math.min(centred, maxLeft));
  return { kind: 'anchored', top, left, width: CARD_WIDTH };
}

/** The target rectangle grown by `by` on each side. */
export function inflate(rect: Rect, by: number): Rect {
  return {
    top: rect.top - by,
    left: rect.left - by,
    width: rect.width + 2 * by,
    height: rect.height + 2 * by,
  };
}

export function containsPoint(rect: Rect, x: number, y: number): boolean {
  return (
    x >= rect.left && x <= rect.left + rect.width && y >= rect.top && y <= rect.top + rect.height
  );
}

/** Whether a target lies within its scroll area (so the user can see it). */
export function insideScrollArea(target: Rect, area: Rect): boolean {
  const t = SCROLL_AREA_TOLERANCE;
  return (
    target.top >= area.top - t &&
    target.left >= area.left - t &&
    target.top + target.height <= area.top + area.height + t &&
    target.left + target.width <= area.left + area.width + t
  );
}

/** Whether a press at (x, y) may reach the page under the tour. */
export function clickPasses(options: {
  insideCard: boolean;
  passClicks: boolean;
  onTarget: boolean;
  targetRect: Rect | null;
  x: number;
  y: number;
}): boolean {
  if (options.insideCard) return true;
  if (!options.passClicks) return false;
  if (options.onTarget) return true;
  return (
    options.targetRect !== null &&
    containsPoint(inflate(options.targetRect, PASS_CLICK_SLOP), options.x, options.y)
  );
}

/** How a newly targeted element is scrolled into view outside dialogs. */
export function scrollBlockFor(target: Rect, viewport: Viewport): 'center' | 'start' {
  return target.height > viewport.height / 2 ? 'start' : 'center';
}

/** The scroll position that puts a target 16 pixels below the top of its scroll area. */
export function dialogScrollTop(currentScrollTop: number, target: Rect, area: Rect): number {
  return currentScrollTop + (target.top - area.top) - DIALOG_SCROLL_OFFSET;
}
