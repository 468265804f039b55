import { tourAddress } from './tour-address';

/**
 * The onboarding tour walks through these screens in this order, each counting its own steps
 * into the shared counter. The areas screen belongs to the chain only for a user who works with
 * areas.
 */
export interface ChainScreen {
  path: string;
  steps: number;
  areasOnly?: boolean;
}

export const ONBOARDING_CHAIN: readonly ChainScreen[] = [
  { path: '/settings/areas', steps: 2, areasOnly: true },
  { path: '/settings/activities', steps: 3 },
  { path: '/track', steps: 2 },
  { path: '/history', steps: 2 },
  { path: '/statistics', steps: 1 },
];

/** Finishing the last screen of the chain ends onboarding and shows the profile's own step. */
export const PROFILE_TOUR_ADDRESS = '/profile?tour=onboarding';

function screensFor(withAreas: boolean): ChainScreen[] {
  return ONBOARDING_CHAIN.filter((screen) => withAreas || !screen.areasOnly);
}

/** 10 steps with areas, 8 without. */
export function tourLength(withAreas: boolean): number {
  return screensFor(withAreas).reduce((sum, screen) => sum + screen.steps, 0);
}

/** Where "Continue" on "/onboarding" enters the chain. */
export function firstTourAddress(withAreas: boolean): string {
  const [first] = screensFor(withAreas);
  return tourAddress(first?.path ?? '/track', 0, tourLength(withAreas));
}

/** How many steps the screens before `path` show. */
export function offsetOf(path: string, withAreas: boolean): number {
  let offset = 0;
  for (const screen of screensFor(withAreas)) {
    if (screen.path === path) return offset;
    offset += screen.steps;
  }
  return offset;
}

export type ChainMove =
  /** Go to another screen of the chain. */
  | { kind: 'screen'; address: string }
  /** Mark onboarding completed, then go to `address`. */
  | { kind: 'complete'; address: string };

/**
 * Where finishing the steps of `path` leads. The last screen completes onboarding and hands over
 * to the profile's step; the profile (outside the counted chain) returns to "/track".
 */
export function nextMove(
  path: string,
  offset: number,
  total: number | undefined,
  withAreas: boolean,
): ChainMove {
  const screens = screensFor(withAreas);
  const at = screens.findIndex((screen) => screen.path === path);
  if (at === -1) return { kind: 'screen', address: '/track' };
  const next = screens[at + 1];
  if (!next) return { kind: 'complete', address: PROFILE_TOUR_ADDRESS };
  return {
    kind: 'screen',
    address: tourAddress(next.path, offset + (screens[at]?.steps ?? 0), total),
  };
}

/** Where "Back" on the first step of `path` leads; null on the first screen of the chain. */
export function previousAddress(
  path: string,
  offset: number,
  total: number | undefined,
  withAreas: boolean,
): string | null {
  const screens = screensFor(withAreas);
  const at = screens.findIndex((screen) => screen.path === path);
  const previous = at > 0 ? screens[at - 1] : undefined;
  if (!previous) return null;
  return tourAddress(previous.path, Math.max(0, offset - previous.steps), total, true);
}

/**
 * Where "Skip tour" leads once onboarding is completed: the statistics screen, the chain's last,
 * hands over to the profile's step like finishing it does; every other screen goes to "/track".
 */
export function skipAddress(path: string): string {
  const last = ONBOARDING_CHAIN[ONBOARDING_CHAIN.length - 1];
  return path === last?.path ? PROFILE_TOUR_ADDRESS : '/track';
}
