/**
 * Marks the guided tour leaves on the page. Modal overlays read them so that a tour running on
 * top of a dialog does not close it: the tour's card lies outside the dialog, and while a step
 * points into a dialog every click outside it belongs to the tour.
 */
export const TOUR_CARD_ATTRIBUTE = 'data-tour-card';
export const TOUR_DIALOG_STEP_ATTRIBUTE = 'data-tour-dialog-step';

/** Whether an outside press or focus change must leave the open dialog alone. */
export function isTourInteraction(target: EventTarget | null): boolean {
  if (typeof document !== 'undefined' && document.body.hasAttribute(TOUR_DIALOG_STEP_ATTRIBUTE)) {
    return true;
  }
  return target instanceof Element && target.closest(`[${TOUR_CARD_ATTRIBUTE}]`) !== null;
}

/** An `onInteractOutside` handler for Radix overlays that respects the tour. */
export function keepOpenDuringTour(event: { target: EventTarget | null; preventDefault(): void }) {
  if (isTourInteraction(event.target)) event.preventDefault();
}
