/** The track screen's device-local preferences; values that do not parse fall back to defaults. */

export const VIEW_MODE_KEY = 'activities-view-mode';
export const TIME_PERIOD_KEY = 'activities-time-period';
export const SCROLL_POSITIONS_KEY = 'activities-view-scroll-positions';
export const COLLAPSED_NODES_KEY = 'activities-tree-collapsed-nodes';

export const VIEW_MODES = ['tiles', 'tree', 'areas', 'alphabetical'] as const;
export type ViewMode = (typeof VIEW_MODES)[number];

export const TIME_PERIODS = ['day', 'week', 'month', 'year'] as const;
export type TimePeriod = (typeof TIME_PERIODS)[number];

export type ScrollPositions = Record<ViewMode, number>;

export const VIEW_LABELS: Record<ViewMode, string> = {
  tiles: 'Tiles',
  tree: 'Tree',
  areas: 'By Area',
  alphabetical: 'A-Z',
};

export const PERIOD_LABELS: Record<TimePeriod, string> = {
  day: 'Day',
  week: 'Week',
  month: 'Month',
  year: 'Year',
};

function read(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Full or blocked storage only costs the preference, never the screen.
  }
}

function oneOf<T extends string>(options: readonly T[], value: string | null, fallback: T): T {
  return (options as readonly string[]).includes(value ?? '') ? (value as T) : fallback;
}

export function readViewMode(): ViewMode {
  return oneOf(VIEW_MODES, read(VIEW_MODE_KEY), 'tiles');
}

export function writeViewMode(mode: ViewMode): void {
  write(VIEW_MODE_KEY, mode);
}

export function readTimePeriod(): TimePeriod {
  return oneOf(TIME_PERIODS, read(TIME_PERIOD_KEY), 'day');
}

export function writeTimePeriod(period: TimePeriod): void {
  write(TIME_PERIOD_KEY, period);
}

function parseJson(text: string | null): unknown {
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

export function readScrollPositions(): ScrollPositions {
  const parsed = parseJson(read(SCROLL_POSITIONS_KEY));
  const positions: ScrollPositions = { tiles: 0, tree: 0, areas: 0, alphabetical: 0 };
  if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) {
    for (const mode of VIEW_MODES) {
      const value = (parsed as Record<string, unknown>)[mode];
      if (typeof value === 'number' && Number.isFinite(value) && value > 0) positions[mode] = value;
    }
  }
  return positions;
}

export function writeScrollPosition(mode: ViewMode, offset: number): void {
  write(SCROLL_POSITIONS_KEY, JSON.stringify({ ...readScrollPositions(), [mode]: offset }));
}

export function readCollapsedNodes(): Set<number> {
  const parsed = parseJson(read(COLLAPSED_NODES_KEY));
  if (!Array.isArray(parsed)) return new Set();
  return new Set(
    parsed.filter((id): id is number => typeof id === 'number' && Number.isInteger(id)),
  );
}

export function writeCollapsedNodes(ids: ReadonlySet<number>): void {
  write(COLLAPSED_NODES_KEY, JSON.stringify([...ids]));
}
