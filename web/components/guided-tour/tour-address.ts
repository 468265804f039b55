/**
 * The onboarding tour's address: a screen's path with `tour=onboarding`, `offset`
 * (steps shown on earlier pages), `total` (steps of the whole tour) and optionally
 * `startFromEnd=1` (enter on the screen's last step, coming back from the next screen). Every
 * screen of the chain reads and writes it through these helpers.
 */

export const ONBOARDING_TOUR = 'onboarding';

export interface TourParams {
  offset: number;
  /** Unset when the address has none, or 0. */
  total: number | undefined;
  startFromEnd: boolean;
}

export function readTourParams(params: URLSearchParams): TourParams {
  const offset = Number.parseInt(params.get('offset') ?? '', 10);
  const total = Number.parseInt(params.get('total') ?? '', 10);
  const startFromEnd = params.get('startFromEnd') === '1';
  const knownTotal = Number.isFinite(total) && total > 0 ? total : undefined;
  const knownOffset = Number.isFinite(offset) && offset > 0 ? offset : 0;
  // An address edited by hand with the offset past the total starts the count afresh rather
  // than showing "12 / 10"; the tour itself still runs.
  if (knownTotal !== undefined && knownOffset >= knownTotal)
    return { offset: 0, total: undefined, startFromEnd };
  return { offset: knownOffset, total: knownTotal, startFromEnd };
}

/** Whether the address asks for the onboarding tour. */
export function isOnboardingTour(params: URLSearchParams): boolean {
  return params.get('tour') === ONBOARDING_TOUR;
}

/**
 * "/track?tour=onboarding&offset=5&total=10": the address of another screen of the chain. The
 * total stays as it came (empty when unset); `startFromEnd` adds "&startFromEnd=1".
 */
export function tourAddress(
  path: string,
  offset: number,
  total: number | undefined,
  startFromEnd = false,
): string {
  const totalText = total === undefined ? '' : String(total);
  return (
    `${path}?tour=${ONBOARDING_TOUR}&offset=${offset}&total=${totalText}` +
    (startFromEnd ? '&startFromEnd=1' : '')
  );
}
