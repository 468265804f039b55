import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
} from 'react';
import { createPortal } from 'react-dom';

import { Button } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import { TOUR_CARD_ATTRIBUTE, TOUR_DIALOG_STEP_ATTRIBUTE } from '@/components/ui/overlay-guards';

import {
  CARD_WIDTH,
  clickPasses,
  counterText,
  DEFAULT_NEXT_LABEL,
  DIALOG_OPEN_ADVANCE_MS,
  DIALOG_SCROLL_DELAY_MS,
  dialogScrollTop,
  FINISH_LABEL,
  hasBackButton,
  HIGHLIGHT_PADDING,
  HIGHLIGHT_RADIUS,
  inflate,
  insideScrollArea,
  nextIndex,
  NO_NEXT_BUTTON,
  placeCard,
  previousIndex,
  scrollBlockFor,
  startIndex,
  WIDE_WINDOW_MIN,
  type Rect,
  type TourStep,
  type Viewport,
} from './tour-engine';

export type { TourStep } from './tour-engine';

export interface GuidedTourProps {
  steps: TourStep[];
  /** After the last step, on "Finish", and on "Skip tour" when `onSkip` is absent. */
  onComplete: () => void;
  onSkip?: () => void;
  /** Steps whose target lies inside a modal dialog. */
  dialogStepIds?: string[];
  /** On this step, a dialog opening moves the tour forward. */
  watchDialogStepId?: string;
  /** On a dialog step, the dialog closing returns the tour to this step. */
  dialogRevertStepId?: string;
  /** Steps shown on earlier pages of a chained tour. */
  globalOffset?: number;
  /** Steps of the whole chained tour; this tour's length by default. */
  globalTotal?: number;
  /** "Back" on the first step goes to the previous page of a chained tour. */
  onBackToPreviousPage?: () => void;
  /** Open on the last step whose condition holds (coming back from the next page). */
  startFromEnd?: boolean;
}

const OPEN_DIALOG_SELECTOR = '[data-slot="dialog-content"]:not([data-state="closed"])';

function findElement(selector: string | undefined): Element | null {
  if (!selector) return null;
  try {
    return document.querySelector(selector);
  } catch {
    // A malformed selector finds nothing; the step shows without a highlight.
    return null;
  }
}

function toRect(dom: DOMRect): Rect {
  return { top: dom.top, left: dom.left, width: dom.width, height: dom.height };
}

function sameRect(a: Rect | null, b: Rect | null): boolean {
  if (a === null || b === null) return a === b;
  return a.top === b.top && a.left === b.left && a.width === b.width && a.height === b.height;
}

/** The first ancestor that scrolls vertically, or null when only the window does. */
export function scrollAncestor(element: Element): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    if (node === document.body || node === document.documentElement) return null;
    const overflow = window.getComputedStyle(node).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return node;
  }
  return null;
}

/** The target's rectangle, or null when it is missing or scrolled out of its scroll area. */
function measureTarget(selector: string | undefined): Rect | null {
  const element = findElement(selector);
  if (!element) return null;
  const rect = toRect(element.getBoundingClientRect());
  const area = scrollAncestor(element);
  if (area && !insideScrollArea(rect, toRect(area.getBoundingClientRect()))) return null;
  return rect;
}

function viewportSize(): Viewport {
  return { width: window.innerWidth, height: window.innerHeight };
}

function useViewport(): Viewport {
  const [viewport, setViewport] = useState(viewportSize);
  useEffect(() => {
    const onResize = () => setViewport(viewportSize());
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return viewport;
}

/**
 * Follows the target of the current step: re-measured on the next frame after any scroll
 * (inner scroll areas too), resize, change of the target's size, or change of the document.
 */
function useTargetRect(selector: string | undefined, active: boolean): Rect | null {
  const [rect, setRect] = useState<Rect | null>(() => (active ? measureTarget(selector) : null));

  // Before paint, so a new step never shows one frame beside the previous step's target.
  useLayoutEffect(() => {
    if (!active) {
      setRect(null);
      return;
    }
    let frame = 0;
    let observed: Element | null = null;
    const resizeObserver =
      typeof ResizeObserver === 'function' ? new ResizeObserver(() => schedule()) : null;

    const measure = () => {
      frame = 0;
      const element = findElement(selector);
      if (element !== observed) {
        if (observed) resizeObserver?.unobserve(observed);
        if (element) resizeObserver?.observe(element);
        observed = element;
      }
      const next = measureTarget(selector);
      setRect((current) => (sameRect(current, next) ? current : next));
    };
    function schedule() {
      if (frame === 0) frame = window.requestAnimationFrame(measure);
    }

    measure();
    window.addEventListener('scroll', schedule, { capture: true, passive: true });
    window.addEventListener('resize', schedule);
    // Children only: watching attributes would see the tour's own restyling and never settle.
    const mutations = new MutationObserver(schedule);
    mutations.observe(document.body, { childList: true, subtree: true });
    return () => {
      if (frame !== 0) window.cancelAnimationFrame(frame);
      window.removeEventListener('scroll', schedule, { capture: true });
      window.removeEventListener('resize', schedule);
      mutations.disconnect();
      resizeObserver?.disconnect();
    };
  }, [selector, active]);

  return rect;
}

/** Brings a newly targeted element into view once per step. */
function useScrollIntoView(selector: string | undefined, stepKey: string, inDialog: boolean) {
  useEffect(() => {
    if (!selector) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let done = false;
    let observer: MutationObserver | null = null;

    const scroll = (element: Element) => {
      done = true;
      observer?.disconnect();
      if (inDialog) {
        timer = setTimeout(() => {
          const area = scrollAncestor(element);
          if (!area) return;
          area.scrollTop = dialogScrollTop(
            area.scrollTop,
            toRect(element.getBoundingClientRect()),
            toRect(area.getBoundingClientRect()),
          );
        }, DIALOG_SCROLL_DELAY_MS);
        return;
      }
      const block = scrollBlockFor(toRect(element.getBoundingClientRect()), viewportSize());
      element.scrollIntoView?.({ behavior: 'smooth', block, inline: 'nearest' });
    };

    const element = findElement(selector);
    if (element) scroll(element);
    else {
      // The target may come with data still loading; scroll when it arrives.
      observer = new MutationObserver(() => {
        const found = findElement(selector);
        if (found && !done) scroll(found);
      });
      observer.observe(document.body, { childList: true, subtree: true });
    }
    return () => {
      observer?.disconnect();
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [selector, stepKey, inDialog]);
}

/**
 * Walks the user through a screen one step at a time: dims the page, highlights each step's
 * target and explains it on a card. Clicks outside the card are held back unless the step lets
 * them through to its target.
 */
export function GuidedTour({
  steps,
  onComplete,
  onSkip,
  dialogStepIds = [],
  watchDialogStepId,
  dialogRevertStepId,
  globalOffset = 0,
  globalTotal,
  onBackToPreviousPage,
  startFromEnd = false,
}: GuidedTourProps) {
  const [index, setIndex] = useState(() => startIndex(steps, startFromEnd));
  const [finished, setFinished] = useState(false);
  const step = finished ? undefined : steps[index];
  const viewport = useViewport();
  const rect = useTargetRect(step?.target, step !== undefined);
  const cardRef = useRef<HTMLDivElement>(null);

  // Callbacks from the screen change identity on every render; the engine acts on the latest.
  const latest = useRef({ steps, onComplete, onSkip, onBackToPreviousPage });
  useLayoutEffect(() => {
    latest.current = { steps, onComplete, onSkip, onBackToPreviousPage };
  });

  const indexRef = useRef(index);
  const finishedRef = useRef(false);
  useLayoutEffect(() => {
    indexRef.current = index;
  }, [index]);

  const move = useCallback((to: number) => {
    indexRef.current = to;
    setIndex(to);
  }, []);

  const complete = useCallback(() => {
    if (finishedRef.current) return;
    finishedRef.current = true;
    setFinished(true);
    latest.current.onComplete();
  }, []);

  const goForward = useCallback(() => {
    if (finishedRef.current) return;
    const next = nextIndex(latest.current.steps, indexRef.current);
    if (next === null) complete();
    else move(next);
  }, [complete, move]);

  const goBack = useCallback(() => {
    const previous = previousIndex(latest.current.steps, indexRef.current);
    if (previous !== null) move(previous);
    else latest.current.onBackToPreviousPage?.();
  }, [move]);

  const skip = useCallback(() => {
    if (finishedRef.current) return;
    finishedRef.current = true;
    setFinished(true);
    const { onSkip: skipHandler, onComplete: completeHandler } = latest.current;
    (skipHandler ?? completeHandler)();
  }, []);

  const pressNext = useCallback(async () => {
    const at = indexRef.current;
    const current = latest.current.steps[at];
    if (!current) return;
    if (current.onNext && (await current.onNext()) === true) return;
    // The step may have changed while onNext ran; act only where the press was made.
    if (indexRef.current !== at) return;
    if ((current.nextLabel ?? DEFAULT_NEXT_LABEL) === FINISH_LABEL) complete();
    else goForward();
  }, [complete, goForward]);

  // onEnter once per arrival on a step, even when effects run twice in development.
  const entered = useRef<number | null>(null);
  useEffect(() => {
    if (finished || entered.current === index) return;
    entered.current = index;
    latest.current.steps[index]?.onEnter?.();
  }, [index, finished]);

  const isDialogStep = step !== undefined && dialogStepIds.includes(step.id);

  useEffect(() => {
    if (!isDialogStep) return;
    document.body.setAttribute(TOUR_DIALOG_STEP_ATTRIBUTE, '');
    return () => document.body.removeAttribute(TOUR_DIALOG_STEP_ATTRIBUTE);
  }, [isDialogStep]);

  // The watched step moves on (once) when a dialog opens.
  const watching = step !== undefined && step.id === watchDialogStepId;
  useEffect(() => {
    if (!watching) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let wasOpen = document.querySelector(OPEN_DIALOG_SELECTOR) !== null;
    const observer = new MutationObserver(() => {
      const open = document.querySelector(OPEN_DIALOG_SELECTOR) !== null;
      if (open && !wasOpen && timer === undefined) {
        observer.disconnect();
        timer = setTimeout(goForward, DIALOG_OPEN_ADVANCE_MS);
      }
      wasOpen = open;
    });
    observer.observe(document.body, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['data-state'],
    });
    return () => {
      observer.disconnect();
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [watching, index, goForward]);

  // On a dialog step, the dialog closing returns to the revert step.
  const reverting = isDialogStep && dialogRevertStepId !== undefined;
  useEffect(() => {
    if (!reverting) return;
    let wasOpen = document.querySelector(OPEN_DIALOG_SELECTOR) !== null;
    const observer = new MutationObserver(() => {
      const open = document.querySelector(OPEN_DIALOG_SELECTOR) !== null;
      if (wasOpen && !open) {
        const target = latest.current.steps.findIndex((s) => s.id === dialogRevertStepId);
        if (target >= 0) move(target);
      }
      wasOpen = open;
    });
    observer.observe(document.body, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['data-state'],
    });
    return () => observer.disconnect();
  }, [reverting, index, dialogRevertStepId, move]);

  useScrollIntoView(step?.target, `${index}`, isDialogStep);

  // Hold back every press outside the card, except on a passClicks step's target.
  const passClicks = step?.passClicks === true;
  const selector = step?.target;
  useEffect(() => {
    if (step === undefined) return;
    const block = (event: Event) => {
      const target = event.target instanceof Node ? event.target : null;
      const element = findElement(selector);
      const point = event as PointerEvent;
      const passes = clickPasses({
        insideCard: target !== null && cardRef.current?.contains(target) === true,
        passClicks,
        onTarget: target !== null && element !== null && element.contains(target),
        targetRect: element ? toRect(element.getBoundingClientRect()) : null,
        x: point.clientX ?? Number.NaN,
        y: point.clientY ?? Number.NaN,
      });
      if (passes) return;
      event.stopPropagation();
      event.preventDefault();
    };
    window.addEventListener('pointerdown', block, true);
    window.addEventListener('click', block, true);
    return () => {
      window.removeEventListener('pointerdown', block, true);
      window.removeEventListener('click', block, true);
    };
  }, [step, selector, passClicks]);

  if (step === undefined) return null;

  const wide = viewport.width >= WIDE_WINDOW_MIN;
  const placement = placeCard(viewport, rect);
  const total = globalTotal ?? steps.length;
  const nextLabel = step.nextLabel ?? DEFAULT_NEXT_LABEL;
  const showBack = hasBackButton({
    hasEarlierStep: previousIndex(steps, index) !== null,
    hasPreviousPage: onBackToPreviousPage !== undefined,
    anchored: rect !== null,
    wide,
  });

  // NOTE: set inline, not by class: an open modal dialog turns pointer events off on the body,
  // and the card must stay usable above it.
  let cardStyle: CSSProperties = { pointerEvents: 'auto' };
  if (placement.kind === 'anchored') {
    cardStyle = { ...cardStyle, top: placement.top, left: placement.left, width: placement.width };
  } else if (placement.kind === 'centered') {
    cardStyle = {
      ...cardStyle,
      top: '50%',
      left: '50%',
      width: CARD_WIDTH,
      transform: 'translate(-50%, -50%)',
    };
  } else {
    cardStyle = {
      ...cardStyle,
      left: placement.margin,
      right: placement.margin,
      ...(placement.kind === 'top' ? { top: placement.margin } : { bottom: placement.margin }),
    };
  }

  const highlight = rect ? inflate(rect, HIGHLIGHT_PADDING) : null;

  return createPortal(
    <div data-testid="guided-tour" className="pointer-events-none fixed inset-0 z-[60]">
      {highlight ? (
        <div
          data-testid="tour-highlight"
          aria-hidden="true"
          className="absolute animate-tour-ring transition-[top,left,width,height] duration-300 ease-out"
          style={{
            top: highlight.top,
            left: highlight.left,
            width: highlight.width,
            height: highlight.height,
            borderRadius: HIGHLIGHT_RADIUS,
            boxShadow:
              '0 0 0 9999px rgb(0 0 0 / 0.25), 0 0 0 2px var(--tour-ring), 0 0 14px 3px var(--tour-glow)',
          }}
        />
      ) : (
        <div data-testid="tour-dim" aria-hidden="true" className="absolute inset-0 bg-black/25" />
      )}

      <div
        ref={cardRef}
        {...{ [TOUR_CARD_ATTRIBUTE]: '' }}
        role="dialog"
        aria-modal="false"
        aria-labelledby="guided-tour-title"
        aria-describedby="guided-tour-body"
        className={cn(
          'absolute flex animate-pop-in flex-col gap-3 rounded-2xl border bg-popover p-5 text-popover-foreground shadow-2xl shadow-black/20',
          placement.kind === 'anchored' && 'transition-[top,left] duration-300 ease-out',
        )}
        style={cardStyle}
      >
        <div className="flex items-start justify-between gap-3">
          <h2
            id="guided-tour-title"
            className="text-base leading-snug font-semibold tracking-tight"
          >
            {step.title}
          </h2>
          <span
            data-testid="tour-counter"
            className="mt-0.5 shrink-0 rounded-full bg-accent px-2 py-0.5 text-xs font-semibold text-accent-foreground tabular-nums"
          >
            {counterText(globalOffset, index, total)}
          </span>
        </div>
        <p id="guided-tour-body" className="text-sm leading-relaxed text-muted-foreground">
          {step.body}
        </p>
        <div className="mt-1 flex items-center gap-2">
          <Button variant="ghost" size="sm" className="-ml-2 text-muted-foreground" onClick={skip}>
            Skip tour
          </Button>
          <div className="ml-auto flex items-center gap-2">
            {showBack ? (
              <Button variant="outline" size="sm" onClick={goBack}>
                Back
              </Button>
            ) : null}
            {nextLabel === NO_NEXT_BUTTON ? null : (
              <Button size="sm" onClick={() => void pressNext()}>
                {nextLabel}
              </Button>
            )}
          </div>
        </div>
      </div>
    </div>,
    document.body,
  );
}
