import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type * as ActivityIcons from '@/components/activity-icon';
import type * as TimeTracking from '@/components/time-tracking';
import type * as Track from '@/components/track';
import type { ApiClient } from '@/core/api-client';
import { DataStore } from '@/core/data-store';
import type { Activity, TilePosition, TimeEntry } from '@/core/records';
import { deferred, tokenExpiringIn } from '@/core/test-helpers';
import { setToastSink } from '@/core/toast-sink';
import { TokenStore } from '@/core/token-store';

import { ActivityTileGrid, SAVE_FAILED_MESSAGE } from './activity-tile-grid';

type TimeTrackingModule = typeof TimeTracking;
type TrackModule = typeof Track;

const tracking = vi.hoisted(() => ({
  currentEntry: null as TimeEntry | null,
  startTracking: vi.fn(async () => undefined),
  switchTracking: vi.fn(async () => undefined),
  stopTracking: vi.fn(async () => undefined),
}));

// Which tiles rendered, by their server total: each test gives its tiles distinct totals.
const tileRenders = vi.hoisted(() => [] as number[]);

vi.mock('@/components/track', async (original) => {
  const track = await original<TrackModule>();
  return {
    ...track,
    useTrackedSeconds: (options: Parameters<TrackModule['useTrackedSeconds']>[0]) => {
      tileRenders.push(options.serverSeconds);
      return track.useTrackedSeconds(options);
    },
  };
});

// Which tiles drew their icon, by activity id: a tick must leave the icon and name alone.
const iconRenders = vi.hoisted(() => [] as string[]);

vi.mock('@/components/activity-icon', async (original) => {
  const icons = await original<typeof ActivityIcons>();
  return {
    ...icons,
    ActivityIcon: (props: Parameters<typeof icons.ActivityIcon>[0]) => {
      iconRenders.push(props.icon ?? '');
      return icons.ActivityIcon(props);
    },
  };
});

vi.mock('@/components/time-tracking', async (original) => ({
  ...(await original<TimeTrackingModule>()),
  useTimeTracking: () => tracking,
}));

function activity(id: number, extra: Partial<Activity> = {}): Activity {
  return {
    id,
    name: `Activity ${id}`,
    icon: null,
    icon_color: null,
    parent_id: null,
    order: id,
    trackable: true,
    assignments: [],
    goal: null,
    ...extra,
  };
}

function runningEntry(activityId: number): TimeEntry {
  return {
    id: 99,
    activity_id: activityId,
    start_time: new Date(Date.now() - 65_000).toISOString(),
    end_time: null,
    is_active: true,
    activity_name: `Activity ${activityId}`,
    activity_icon: null,
    activity_icon_color: null,
  };
}

const at = (activityId: number, col: number, row: number): TilePosition => ({
  activityId,
  col,
  row,
});

// 12 columns of 101 px; a cell's left edge is at col × 109 px, its top at row × 109 px.
const WIDTH = 1300;
const STEP = 109;
const centre = (col: number, row: number) => ({
  clientX: col * STEP + 50,
  clientY: row * STEP + 50,
});

function fakeApi(stored: TilePosition[]) {
  return {
    getTilePositions: vi.fn(async () => stored),
    saveTilePositions: vi.fn(async (positions: TilePosition[]) => positions),
  };
}

let api: ReturnType<typeof fakeApi>;
let store: DataStore;

function showGrid(activities: Activity[], stored: TilePosition[] = []) {
  api = fakeApi(stored);
  store = new DataStore(api as unknown as ApiClient);
  return renderGrid(activities);
}

function renderGrid(activities: Activity[], isFullscreen = false) {
  const view = render(
    <MemoryRouter>
      <ActivityTileGrid activities={activities} isFullscreen={isFullscreen} store={store} />
    </MemoryRouter>,
  );
  return {
    ...view,
    rerenderWith: (next: Activity[]) =>
      view.rerender(
        <MemoryRouter>
          <ActivityTileGrid activities={next} isFullscreen={isFullscreen} store={store} />
        </MemoryRouter>,
      ),
  };
}

function element(selector: string, within: ParentNode = document): HTMLElement {
  const found = within.querySelector<HTMLElement>(selector);
  if (!found) throw new Error(`nothing matches ${selector}`);
  return found;
}

const tile = (id: number) => element(`[data-activity-id="${id}"]`);
const floating = () => document.querySelector('[data-slot="floating-tile"]');

/** Tile ids in drawing order, with null for an empty cell, row by row. */
function drawn(): (number | null)[][] {
  const grid = element('[data-slot="activity-tile-grid"]');
  const columns = Number(grid.dataset.columns);
  const cells = [...grid.children].map((cell) =>
    cell instanceof HTMLElement && cell.dataset.activityId ? Number(cell.dataset.activityId) : null,
  );
  const rows: (number | null)[][] = [];
  for (let index = 0; index < cells.length; index += columns)
    rows.push(cells.slice(index, index + columns));
  return rows;
}

beforeEach(() => {
  TokenStore.setTokens(tokenExpiringIn(600), 'refresh');
  tracking.currentEntry = null;
  tileRenders.length = 0;
  vi.clearAllMocks();
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(WIDTH);
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (
    this: HTMLElement,
  ) {
    const rows = this.dataset.slot === 'activity-tile-grid' ? this.children.length / 12 : 1;
    return DOMRect.fromRect({ x: 0, y: 0, width: WIDTH, height: rows * STEP - 8 });
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  window.localStorage.clear();
});

describe('states', () => {
  it('shows "Loading..." until the positions arrive, then the tiles with their tour marks', async () => {
    let answer: (positions: TilePosition[]) => void = () => undefined;
    api = {
      getTilePositions: vi.fn(() => new Promise<TilePosition[]>((done) => (answer = done))),
      saveTilePositions: vi.fn(async (positions: TilePosition[]) => positions),
    };
    store = new DataStore(api as unknown as ApiClient);
    renderGrid([activity(1), activity(2)]);
    expect(screen.getByText('Loading...')).toBeInTheDocument();

    await act(async () => answer([at(2, 0, 0), at(1, 1, 0)]));
    expect(drawn()[0]?.slice(0, 2)).toEqual([2, 1]);
    expect(tile(2)).toHaveAttribute('data-tour', 'activity-tile');
    expect(tile(1)).toHaveAttribute('data-tour', 'activity-tile-1');
    expect(tile(1)).toHaveAttribute('title', 'Activity 1');
  });

  it('stays on "Loading..." when the positions never load', async () => {
    api = {
      getTilePositions: vi.fn(async () => Promise.reject(new Error('offline'))),
      saveTilePositions: vi.fn(),
    } as never;
    store = new DataStore(api as unknown as ApiClient);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    renderGrid([activity(1)]);
    await waitFor(() => expect(logged).toHaveBeenCalled());
    expect(screen.getByText('Loading...')).toBeInTheDocument();
  });

  it('offers to create an activity when none is trackable', async () => {
    showGrid([activity(1, { trackable: false })]);
    expect(await screen.findByText('No trackable activities yet.')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Create Activity' })).toHaveAttribute(
      'href',
      '/settings/activities',
    );
    expect(api.saveTilePositions).not.toHaveBeenCalled();
  });
});

describe('layout', () => {
  it('draws from the topmost occupied row, with an empty row after the last', async () => {
    showGrid([activity(1), activity(2)], [at(1, 0, 3), at(2, 11, 4)]);
    await screen.findByTitle('Activity 1');
    const rows = drawn();
    expect(rows).toHaveLength(3);
    expect(rows[0]?.[0]).toBe(1);
    expect(rows[1]?.[11]).toBe(2);
    expect(rows[2]?.every((cell) => cell === null)).toBe(true);
  });

  it('reflows twelve tiles of one logical row into rows of four', async () => {
    vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(500);
    const ids = Array.from({ length: 12 }, (_, index) => index + 1);
    showGrid(
      ids.map((id) => activity(id)),
      ids.map((id) => at(id, id - 1, 0)),
    );
    await screen.findByTitle('Activity 1');
    expect(drawn().slice(0, 3)).toEqual([
      [1, 2, 3, 4],
      [5, 6, 7, 8],
      [9, 10, 11, 12],
    ]);
    expect(tile(1).style.width).toBe('115px');
  });

  it('fills the window with empty rows in fullscreen', async () => {
    api = fakeApi([at(1, 0, 0)]);
    store = new DataStore(api as unknown as ApiClient);
    renderGrid([activity(1)], true);
    await screen.findByTitle('Activity 1');
    // floor((768 - 16 + 8) / 109) = 6 rows in jsdom's 768 px window
    expect(drawn()).toHaveLength(6);
  });
});

describe('missing positions', () => {
  it('places and saves them once per showing', async () => {
    const { rerenderWith, unmount } = showGrid(
      [activity(1), activity(2), activity(3, { trackable: false }), activity(4)],
      [at(9, 0, 0), at(1, 5, 1)],
    );
    await waitFor(() => expect(api.saveTilePositions).toHaveBeenCalledTimes(1));
    expect(api.saveTilePositions).toHaveBeenCalledWith([at(1, 5, 1), at(2, 6, 1), at(4, 7, 1)]);
    await waitFor(() => expect(tile(4)).toBeInTheDocument());

    // Created while shown: drawn after the others, saved only later.
    rerenderWith([activity(1), activity(2), activity(4), activity(5)]);
    expect(drawn()[0]?.slice(5, 9)).toEqual([1, 2, 4, 5]);
    expect(api.saveTilePositions).toHaveBeenCalledTimes(1);

    unmount();
    renderGrid([activity(1), activity(2), activity(4), activity(5)]);
    await waitFor(() => expect(api.saveTilePositions).toHaveBeenCalledTimes(2));
    expect(api.saveTilePositions).toHaveBeenLastCalledWith([
      at(1, 5, 1),
      at(2, 6, 1),
      at(4, 7, 1),
      at(5, 8, 1),
    ]);
  });

  it('saves nothing when every tile has its cell', async () => {
    showGrid([activity(1)], [at(1, 0, 0)]);
    await screen.findByTitle('Activity 1');
    await act(async () => undefined);
    expect(api.saveTilePositions).not.toHaveBeenCalled();
  });
});

describe('clicks', () => {
  it.each([
    ['starts an idle activity', null, 1, 'startTracking'],
    ['switches from another running one', 2, 1, 'switchTracking'],
    ['stops the running one', 1, 1, 'stopTracking'],
  ] as const)('%s', async (_name, runningId, clicked, operation) => {
    tracking.currentEntry = runningId === null ? null : runningEntry(runningId);
    showGrid([activity(1), activity(2)], [at(1, 0, 0), at(2, 1, 0)]);
    fireEvent.click(await screen.findByTitle(`Activity ${clicked}`));
    expect(tracking[operation]).toHaveBeenCalledTimes(1);
    const others = ['startTracking', 'switchTracking', 'stopTracking'].filter(
      (o) => o !== operation,
    );
    for (const other of others) expect(tracking[other as typeof operation]).not.toHaveBeenCalled();
  });

  it('marks the running tile and counts its time on the shared clock', async () => {
    tracking.currentEntry = runningEntry(2);
    showGrid(
      [activity(1), activity(2, { todayTrackedTime: { hours: 0, minutes: 1, seconds: 0 } })],
      [at(1, 0, 0), at(2, 1, 0)],
    );
    await screen.findByTitle('Activity 2');
    expect(tile(2)).toHaveAttribute('data-running', 'true');
    expect(tile(1)).not.toHaveAttribute('data-running');
    expect(tile(2).querySelector('[data-slot="tile-time"]')?.textContent).toMatch(/^2:0[4-9]$/);
    expect(tile(1).querySelector('[data-slot="tile-time"]')?.textContent).toBe('');
  });
});

describe('mouse dragging', () => {
  beforeEach(async () => {
    showGrid([activity(1), activity(2), activity(3)], [at(1, 0, 0), at(2, 1, 0), at(3, 2, 0)]);
    await screen.findByTitle('Activity 1');
  });

  it.each([
    ['4 px is a click', 4, 1],
    ['6 px is a drag', 6, 0],
  ])('a press moved by %s', async (_name, distance, starts) => {
    const from = centre(0, 0);
    fireEvent.mouseDown(tile(1), { button: 0, ...from });
    fireEvent.mouseMove(document, {
      buttons: 1,
      clientX: from.clientX + distance,
      clientY: from.clientY,
    });
    expect(floating() !== null).toBe(starts === 0);
    fireEvent.mouseUp(document, { clientX: from.clientX + distance, clientY: from.clientY });
    fireEvent.click(tile(1));
    expect(tracking.startTracking).toHaveBeenCalledTimes(starts);
    expect(api.saveTilePositions).not.toHaveBeenCalled();
  });

  it('lifts the tile, highlights the hovered empty cell once per change, and moves it there', async () => {
    fireEvent.mouseDown(tile(1), { button: 0, ...centre(0, 0) });
    fireEvent.mouseMove(document, { buttons: 1, ...centre(0, 1) });
    expect(tile(1).className).toMatch(/opacity-40/);
    expect(floating()?.textContent).toContain('Activity 1');
    const hovered = () => document.querySelectorAll('[data-hovered="true"]');
    expect(hovered()).toHaveLength(1);
    expect(drawn()[1]?.[0]).toBeNull();

    fireEvent.mouseMove(document, { buttons: 1, ...centre(4, 1) });
    expect(hovered()).toHaveLength(1);
    fireEvent.mouseUp(document, centre(4, 1));
    fireEvent.click(document.body);

    expect(api.saveTilePositions).toHaveBeenCalledWith([at(1, 4, 1), at(2, 1, 0), at(3, 2, 0)]);
    expect(floating()).toBeNull();
    expect(hovered()).toHaveLength(0);
    await waitFor(() => expect(drawn()[1]?.[4]).toBe(1));
  });

  it('swaps with the tile it is dropped on, and the closing click does not toggle', async () => {
    fireEvent.mouseDown(tile(1), { button: 0, ...centre(0, 0) });
    fireEvent.mouseMove(document, { buttons: 1, ...centre(2, 0) });
    fireEvent.mouseUp(document, centre(2, 0));
    fireEvent.click(tile(3));
    expect(api.saveTilePositions).toHaveBeenCalledWith([at(1, 2, 0), at(2, 1, 0), at(3, 0, 0)]);
    expect(tracking.startTracking).not.toHaveBeenCalled();
    expect(drawn()[0]?.slice(0, 3)).toEqual([3, 2, 1]);

    // One frame later clicks count again.
    await act(() => new Promise((done) => requestAnimationFrame(() => done(undefined))));
    fireEvent.click(tile(3));
    expect(tracking.startTracking).toHaveBeenCalledWith(3);
  });

  it('changes nothing when dropped outside the grid', async () => {
    fireEvent.mouseDown(tile(1), { button: 0, ...centre(0, 0) });
    fireEvent.mouseMove(document, { buttons: 1, clientX: 50, clientY: 2000 });
    fireEvent.mouseUp(document, { clientX: 50, clientY: 2000 });
    expect(api.saveTilePositions).not.toHaveBeenCalled();
    expect(drawn()[0]?.slice(0, 3)).toEqual([1, 2, 3]);
  });

  const dragTo = (id: number, fromCol: number, toCol: number) => {
    fireEvent.mouseDown(tile(id), { button: 0, ...centre(fromCol, 0) });
    fireEvent.mouseMove(document, { buttons: 1, ...centre(toCol, 0) });
    fireEvent.mouseUp(document, centre(toCol, 0));
  };

  it('puts the saved arrangement back and says so when the save fails', async () => {
    api.saveTilePositions.mockRejectedValueOnce(new Error('offline'));
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const toasts: string[] = [];
    const unregister = setToastSink((message) => toasts.push(message));
    dragTo(2, 1, 7);
    expect(drawn()[0]?.[7]).toBe(2);
    await waitFor(() => expect(toasts).toEqual([SAVE_FAILED_MESSAGE]));
    expect(drawn()[0]?.slice(0, 3)).toEqual([1, 2, 3]);
    expect(drawn()[0]?.[7]).toBeNull();
    unregister();
  });

  it('two quick drops: the first answer never moves the grid back over the second drop', async () => {
    const first = deferred<TilePosition[]>();
    const second = deferred<TilePosition[]>();
    api.saveTilePositions.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    dragTo(2, 1, 7);
    await act(() => new Promise((done) => requestAnimationFrame(() => done(undefined))));
    dragTo(2, 7, 9);
    expect(drawn()[0]?.[9]).toBe(2);
    await act(async () => first.resolve([at(1, 0, 0), at(2, 7, 0), at(3, 2, 0)]));
    expect(drawn()[0]?.[9]).toBe(2);
    expect(drawn()[0]?.[7]).toBeNull();
    await waitFor(() => expect(api.saveTilePositions).toHaveBeenCalledTimes(2));
    expect(api.saveTilePositions).toHaveBeenLastCalledWith([at(1, 0, 0), at(2, 9, 0), at(3, 2, 0)]);
    await act(async () => second.resolve([at(1, 0, 0), at(2, 9, 0), at(3, 2, 0)]));
    expect(store.getState().tilePositions).toContainEqual(at(2, 9, 0));
    expect(drawn()[0]?.[9]).toBe(2);
  });
});

describe('moving a tile by keyboard', () => {
  beforeEach(async () => {
    showGrid([activity(1), activity(2), activity(3)], [at(1, 0, 0), at(2, 1, 0), at(3, 2, 0)]);
    await screen.findByTitle('Activity 1');
  });

  const announced = () => element('[data-slot="tile-announcer"]').textContent ?? '';
  const press = (id: number, key: string) => {
    fireEvent.keyDown(tile(id), { key });
    fireEvent.keyUp(tile(id), { key });
  };

  it.each<[string, string[], TilePosition[] | null, RegExp]>([
    [
      'Space, Right, Right, Space swaps with the tile two cells on',
      [' ', 'ArrowRight', 'ArrowRight', ' '],
      [at(1, 2, 0), at(2, 1, 0), at(3, 0, 0)],
      /Activity 1 dropped on row 1, column 3/,
    ],
    [
      'Space, Down, Space moves it to the empty cell below',
      [' ', 'ArrowDown', ' '],
      [at(1, 0, 1), at(2, 1, 0), at(3, 2, 0)],
      /dropped on row 2, column 1/,
    ],
    ['Space, Right, Escape puts it back', [' ', 'ArrowRight', 'Escape'], null, /put back/],
    ['Space, Space drops it where it was', [' ', ' '], null, /dropped on row 1, column 1/],
  ])('%s', (_case, keys, saved, message) => {
    tile(1).focus();
    for (const key of keys) press(1, key);
    if (saved) expect(api.saveTilePositions).toHaveBeenCalledWith(saved);
    else expect(api.saveTilePositions).not.toHaveBeenCalled();
    expect(announced()).toMatch(message);
    expect(tracking.startTracking).not.toHaveBeenCalled();
  });

  it('announces the target and whom it swaps with, and marks that cell', () => {
    tile(1).focus();
    press(1, ' ');
    expect(announced()).toMatch(/Activity 1 picked up, row 1, column 1/);
    expect(tile(1).className).toMatch(/opacity-40/);
    press(1, 'ArrowRight');
    expect(announced()).toBe('row 1, column 2, swaps with Activity 2.');
    expect(tile(2).className).toMatch(/outline-dashed/);
    press(1, 'ArrowDown');
    expect(document.querySelectorAll('[data-hovered="true"]')).toHaveLength(1);
  });

  it('leaving the tile puts it back; Enter still starts tracking', () => {
    tile(1).focus();
    press(1, ' ');
    press(1, 'ArrowRight');
    fireEvent.blur(tile(1));
    expect(announced()).toMatch(/put back/);
    expect(tile(1).className).not.toMatch(/opacity-40/);
    fireEvent.click(tile(1));
    expect(tracking.startTracking).toHaveBeenCalledWith(1);
  });
});

describe('touch dragging', () => {
  beforeEach(async () => {
    showGrid([activity(1), activity(2)], [at(1, 0, 0), at(2, 1, 0)]);
    await screen.findByTitle('Activity 1');
    vi.useFakeTimers();
  });

  const touchAt = (point: { clientX: number; clientY: number }) => ({ touches: [point] });

  it('is a tap when lifted within 200 ms', () => {
    fireEvent.touchStart(tile(1), touchAt(centre(0, 0)));
    act(() => vi.advanceTimersByTime(150));
    fireEvent.touchEnd(tile(1), { touches: [] });
    act(() => vi.advanceTimersByTime(200));
    expect(floating()).toBeNull();
    expect(document.body.style.overflow).toBe('');
  });

  it('is cancelled by moving more than 10 px before the long press', () => {
    fireEvent.touchStart(tile(1), touchAt(centre(0, 0)));
    const { clientX, clientY } = centre(0, 0);
    fireEvent.touchMove(tile(1), touchAt({ clientX, clientY: clientY + 11 }));
    act(() => vi.advanceTimersByTime(250));
    expect(floating()).toBeNull();
  });

  it('drags after 250 ms with the page locked, and drops where the finger lifts', () => {
    const vibrate = vi.fn();
    Object.defineProperty(navigator, 'vibrate', { value: vibrate, configurable: true });
    fireEvent.touchStart(tile(1), touchAt(centre(0, 0)));
    act(() => vi.advanceTimersByTime(250));
    expect(floating()).not.toBeNull();
    expect(document.body.style.overflow).toBe('hidden');
    expect(vibrate).toHaveBeenCalledWith([50]);

    fireEvent.touchMove(tile(1), touchAt(centre(5, 1)));
    fireEvent.touchEnd(tile(1), { touches: [] });
    expect(api.saveTilePositions).toHaveBeenCalledWith([at(1, 5, 1), at(2, 1, 0)]);
    expect(document.body.style.overflow).toBe('');
    expect(floating()).toBeNull();
  });

  it('scrolls the fullscreen pane near the bottom edge', () => {
    const pane = document.createElement('div');
    pane.setAttribute('data-fullscreen-scroll', '');
    document.body.append(pane);
    fireEvent.touchStart(tile(1), touchAt(centre(0, 0)));
    act(() => vi.advanceTimersByTime(250));
    fireEvent.touchMove(tile(1), touchAt({ clientX: 50, clientY: window.innerHeight - 50 }));
    act(() => vi.advanceTimersByTime(100));
    expect(pane.scrollTop).toBeGreaterThanOrEqual(36);
    expect(pane.scrollTop % 12).toBe(0);
    fireEvent.touchEnd(tile(1), { touches: [] });
    const after = pane.scrollTop;
    act(() => vi.advanceTimersByTime(100));
    expect(pane.scrollTop).toBe(after);
    pane.remove();
  });
});

describe('running tile', () => {
  it('shows bubbles unless animations are reduced', async () => {
    tracking.currentEntry = runningEntry(1);
    showGrid([activity(1)], [at(1, 0, 0)]);
    await screen.findByTitle('Activity 1');
    expect(tile(1).querySelectorAll('.tile-bubble')).toHaveLength(5);
    expect(tile(1).querySelector('.tile-ring')).not.toBeNull();

    window.localStorage.setItem('reduced-animations', 'true');
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'reduced-animations' }));
    });
    expect(tile(1).querySelectorAll('.tile-bubble')).toHaveLength(0);
  });

  it.each([
    ['in a browser the compositor runs the smooth marks', false, false],
    ['in the desktop app the marks step on the shared grid', true, true],
  ])('%s', async (_case, host, stepped) => {
    if (host) Object.assign(window, { __HOST_BRIDGE__: { label: 'main' } });
    try {
      tracking.currentEntry = runningEntry(1);
      showGrid([activity(1), activity(2)], [at(1, 0, 0), at(2, 1, 0)]);
      await screen.findByTitle('Activity 1');
      expect(tile(1).classList.contains('stepped-motion')).toBe(stepped);
      expect(tile(2).classList.contains('stepped-motion')).toBe(false);
      const delays = [...tile(1).querySelectorAll<HTMLElement>('.tile-bubble')].map(
        (bubble) => bubble.style.animationDelay,
      );
      if (!stepped) {
        expect(delays).toEqual(['0s', '0.5s', '1s', '0.3s', '0.8s']);
        return;
      }
      const phase = Number.parseFloat(tile(1).style.getPropertyValue('--motion-phase'));
      expect(phase).toBeLessThanOrEqual(0);
      expect(phase).toBeGreaterThan(-250);
      // Every bubble starts on the grid of 250 ms steps and takes the same 2 s.
      for (const delay of delays) expect(delay).toMatch(/^calc\((0|0\.25|0\.5|0\.75|1)s \+ var/);
      const durations = [...tile(1).querySelectorAll<HTMLElement>('.tile-bubble')].map(
        (bubble) => bubble.style.animationDuration,
      );
      expect(new Set(durations)).toEqual(new Set(['2s']));
    } finally {
      Reflect.deleteProperty(window, '__HOST_BRIDGE__');
    }
  });

  it('moves the battery saver’s ping one step per tick, in three steps', async () => {
    window.localStorage.setItem('reduced-animations', 'true');
    tracking.currentEntry = runningEntry(1);
    showGrid([activity(1)], [at(1, 0, 0)]);
    await screen.findByTitle('Activity 1');
    const step = () => tile(1).querySelector('.tile-ping')?.getAttribute('data-ping-step');
    const seen = new Set<string | null | undefined>([step()]);
    for (let tick = 0; tick < 3; tick += 1) {
      const before = step();
      await waitFor(() => expect(step()).not.toBe(before), { timeout: 1500 });
      seen.add(step());
    }
    expect(seen).toEqual(new Set(['0', '1', '2']));
    expect(tile(1).classList.contains('stepped-motion')).toBe(false);
  });

  it('fills toward its goal in the status colour', async () => {
    const goal = { goalType: 'minimum', periodType: 'daily', targetMinutes: 60 } as const;
    showGrid(
      [activity(1, { goal, todayTrackedTime: { hours: 0, minutes: 45, seconds: 0 } })],
      [at(1, 0, 0)],
    );
    await screen.findByTitle('Activity 1');
    const fill = element('[data-slot="goal-fill"]', tile(1));
    expect(fill.style.height).toBe('calc(75% + 4px)');
    expect(tile(1).textContent).toContain('1h');
    expect(tile(1).querySelector('[data-slot="tile-time"]')?.textContent).toBe('45:00');
    expect(tile(1).querySelector('[data-slot="tile-time"]')?.className).toMatch(/854d0e/);
  });
});

describe('re-rendering', () => {
  const seconds = (value: number) => ({ hours: 0, minutes: 0, seconds: value });

  it.each([
    ['animations on', false],
    ['battery saver', true],
  ])(
    'moves only the running tile’s time and fill on a tick, not its icon (%s)',
    async (_, reduced) => {
      window.localStorage.setItem('reduced-animations', String(reduced));
      const goal = { goalType: 'minimum', periodType: 'daily', targetMinutes: 60 } as const;
      tracking.currentEntry = runningEntry(1);
      showGrid(
        [activity(1, { goal, icon: 'tile-one' }), activity(2, { icon: 'tile-two' })],
        [at(1, 0, 0), at(2, 1, 0)],
      );
      await screen.findByTitle('Activity 2');
      await act(async () => undefined);
      const time = () => tile(1).querySelector('[data-slot="tile-time"]')?.textContent;
      const before = time();

      iconRenders.length = 0;
      tileRenders.length = 0;
      await act(() => new Promise((done) => setTimeout(done, 1100)));
      expect(time()).not.toBe(before);
      expect(tileRenders.length).toBeGreaterThan(0);
      expect(iconRenders).toEqual([]);
    },
  );

  it('redraws only the running tile on a clock tick and no tile while the hovered cell moves', async () => {
    tracking.currentEntry = runningEntry(2);
    showGrid(
      [1, 2, 3].map((id) => activity(id, { todayTrackedTime: seconds(id) })),
      [at(1, 0, 0), at(2, 1, 0), at(3, 2, 0)],
    );
    await screen.findByTitle('Activity 3');
    await act(async () => undefined);

    tileRenders.length = 0;
    await act(() => new Promise((done) => setTimeout(done, 1100)));
    expect(tileRenders.length).toBeGreaterThan(0);
    expect(new Set(tileRenders)).toEqual(new Set([2]));

    fireEvent.mouseDown(tile(3), { button: 0, ...centre(2, 0) });
    fireEvent.mouseMove(document, { buttons: 1, ...centre(5, 0) });
    tileRenders.length = 0;
    for (const col of [6, 7, 8]) fireEvent.mouseMove(document, { buttons: 1, ...centre(col, 1) });
    expect(tileRenders.filter((total) => total !== 2)).toEqual([]);
    fireEvent.mouseUp(document, centre(8, 1));
  });
});
