import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type ReactNode,
} from 'react';
import { Link } from 'react-router';

import { toggleActivityTracking, useTimeTracking } from '@/components/time-tracking';
import { runningStart, useReducedAnimationsFlag } from '@/components/track';
import { Button } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import { LoadingState } from '@/components/ui/spinner';
import { isSessionExpiredError } from '@/core/api-client';
import { dataStore, useDataStore, type DataStore } from '@/core/data-store';
import type { Activity, TilePosition } from '@/core/records';
import { showToast } from '@/core/toast-sink';

import { ActivityTile, FloatingTile } from './activity-tile';
import {
  describeCell,
  drawnRows,
  dropTile,
  hitTest,
  logicalIndex,
  moveByKey,
  positionsWithMissing,
  resolvePositions,
  TILE_GAP,
  toLogical,
  toVisual,
  type DrawnRows,
  type GridCell,
} from './grid-layout';
import { useGridMeasure } from './use-grid-measure';
import { useTileDrag } from './use-tile-drag';
import './tile-grid.css';

export interface ActivityTileGridProps {
  /** The activities as the track screen prepared them (the period's time and goal). */
  activities: readonly Activity[];
  isFullscreen?: boolean;
  /** The cache to arrange; tests hand in their own. */
  store?: DataStore;
}

/** The toast of a save that failed; the grid is back on the last arrangement the service holds. */
export const SAVE_FAILED_MESSAGE = 'Could not save the new tile arrangement. Please try again.';

function savePositions(store: DataStore, positions: TilePosition[]): void {
  store.saveTilePositions(positions).catch((error: unknown) => {
    // The store has put the last saved arrangement back; the grid follows it.
    console.error('Failed to save tile positions:', error);
    if (!isSessionExpiredError(error)) showToast(SAVE_FAILED_MESSAGE, 'error');
  });
}

/** The tiles view of the track screen: one tile per trackable activity, arranged by the user. */
export function ActivityTileGrid({
  activities,
  isFullscreen = false,
  store = dataStore,
}: ActivityTileGridProps) {
  const tracking = useTimeTracking();
  const reducedAnimations = useReducedAnimationsFlag();
  const stored = useDataStore((s) => s.tilePositions, store);
  const fetchedAt = useDataStore((s) => s.tilePositionsFetchedAt, store);

  // The grid shows and changes its own copy first; the store's answer replaces it.
  const [local, setLocal] = useState<readonly TilePosition[]>(stored);
  const [followed, setFollowed] = useState(stored);
  if (followed !== stored) {
    setFollowed(stored);
    setLocal(stored);
  }

  const trackable = useMemo(
    () => activities.filter((activity) => activity.trackable),
    [activities],
  );
  const idsKey = trackable.map((activity) => activity.id).join(',');
  const trackableIds = useMemo(
    () => (idsKey === '' ? [] : idsKey.split(',').map(Number)),
    [idsKey],
  );
  const resolved = useMemo(() => resolvePositions(trackableIds, local), [trackableIds, local]);

  const [fetchSettled, setFetchSettled] = useState(false);
  useEffect(() => {
    let shown = true;
    store
      .fetchTilePositions()
      .catch((error: unknown) => console.error('Failed to load tile positions:', error))
      .finally(() => {
        if (shown) setFetchSettled(true);
      });
    return () => {
      shown = false;
    };
  }, [store]);

  // Once per showing: give every trackable activity a stored cell, so the arrangement on screen
  // is the one other devices see.
  const missingChecked = useRef(false);
  useEffect(() => {
    if (missingChecked.current || !fetchSettled || fetchedAt === null) return;
    if (trackableIds.length === 0) return;
    missingChecked.current = true;
    const positions = positionsWithMissing(trackableIds, stored);
    if (!positions) return;
    setLocal(positions);
    savePositions(store, positions);
  }, [fetchSettled, fetchedAt, trackableIds, stored, store]);

  const [gridElement, setGridElement] = useState<HTMLDivElement | null>(null);
  const measure = useGridMeasure(gridElement);
  const columns = measure?.columns ?? 0;
  const tileSize = measure?.tileSize ?? 0;

  const layout = useMemo(() => {
    if (columns === 0) return null;
    const byVisualIndex = new Map<number, number>();
    for (const [id, cell] of resolved) {
      const visual = toVisual(cell, columns);
      byVisualIndex.set(visual.row * columns + visual.col, id);
    }
    const rows = drawnRows(
      [...byVisualIndex.keys()].map((index) => Math.floor(index / columns)),
      { fullscreen: isFullscreen, innerHeight: measure?.innerHeight ?? 0, tileSize },
    );
    return { byVisualIndex, rows };
  }, [resolved, columns, tileSize, isFullscreen, measure?.innerHeight]);

  const byId = useMemo(() => new Map(trackable.map((a) => [a.id, a])), [trackable]);
  const latest = useRef({ resolved, layout, measure, gridElement, tracking, local });
  useLayoutEffect(() => {
    latest.current = { resolved, layout, measure, gridElement, tracking, local };
  });

  const locate = useCallback((x: number, y: number): number | null => {
    const { layout: current, measure: size, gridElement: grid } = latest.current;
    if (!current || !size || !grid) return null;
    const cell = hitTest(x, y, grid.getBoundingClientRect(), size, current.rows.first);
    return cell ? logicalIndex(toLogical(cell, size.columns)) : null;
  }, []);

  const drop = useCallback(
    (activityId: number, x: number, y: number) => {
      const index = locate(x, y);
      if (index === null) return;
      const target = { col: index % 12, row: Math.floor(index / 12) };
      const next = dropTile(latest.current.resolved, activityId, target);
      if (!next) return;
      setLocal(next);
      savePositions(store, next);
    },
    [locate, store],
  );

  const { draggingId, hovered, origin, onPress, onTouch, clickIgnored, floatingRef } = useTileDrag({
    locate,
    drop,
  });

  const keyboard = useKeyboardMove({
    latest,
    byId,
    onDrop: (next) => {
      setLocal(next);
      savePositions(store, next);
    },
  });
  const instructions = useId();

  const onActivate = useCallback(
    (activityId: number) => {
      if (clickIgnored()) return;
      void toggleActivityTracking(latest.current.tracking, activityId);
    },
    [clickIgnored],
  );

  if (fetchedAt === null) return <LoadingState label="Loading..." />;

  if (trackable.length === 0) {
    return (
      <div className="flex flex-col items-center justify-center gap-3 py-16 text-sm text-muted-foreground">
        <p>No trackable activities yet.</p>
        <Button asChild variant="outline" size="sm">
          <Link to="/settings/activities">Create Activity</Link>
        </Button>
      </div>
    );
  }

  const entry = tracking.currentEntry;
  const runningId = entry ? entry.activity_id : null;
  const start = runningStart(entry);
  const dragged = draggingId === null ? undefined : byId.get(draggingId);

  const cells: ReactNode[] = [];
  if (layout) {
    let firstTile = true;
    for (let row = layout.rows.first; row <= layout.rows.last; row += 1) {
      for (let col = 0; col < columns; col += 1) {
        const visualIndex = row * columns + col;
        const id = layout.byVisualIndex.get(visualIndex);
        const activity = id === undefined ? undefined : byId.get(id);
        if (activity) {
          const running = activity.id === runningId;
          const targeted =
            keyboard.lift !== null &&
            keyboard.lift.id !== activity.id &&
            keyboard.lift.target === logicalIndex(toLogical({ col, row }, columns));
          cells.push(
            <ActivityTile
              key={activity.id}
              activity={activity}
              running={running}
              start={running ? start : null}
              size={tileSize}
              fullscreen={isFullscreen}
              lifted={activity.id === draggingId || activity.id === keyboard.lift?.id}
              targeted={targeted}
              describedBy={instructions}
              onKeyDown={keyboard.onKeyDown}
              onKeyUp={keyboard.onKeyUp}
              onBlur={keyboard.cancel}
              tourMark={firstTile ? 'activity-tile' : `activity-tile-${activity.id}`}
              reducedAnimations={reducedAnimations}
              onActivate={onActivate}
              onPress={onPress}
              onTouch={onTouch}
            />,
          );
          firstTile = false;
        } else {
          const logical = logicalIndex(toLogical({ col, row }, columns));
          const highlighted = hovered === logical || keyboard.lift?.target === logical;
          cells.push(
            <div
              key={`empty-${visualIndex}`}
              data-slot="empty-cell"
              data-hovered={highlighted ? 'true' : undefined}
              className={cn(
                'rounded-xl transition-colors duration-100',
                highlighted &&
                  'bg-primary/5 outline-2 -outline-offset-2 outline-primary/60 outline-dashed',
              )}
              style={{ width: tileSize, height: tileSize }}
            />,
          );
        }
      }
    }
  }

  return (
    <>
      <div
        // A new column count starts the grid over: tiles must not animate across the reflow.
        key={columns}
        ref={setGridElement}
        data-slot="activity-tile-grid"
        data-columns={columns || undefined}
        className="grid w-full justify-center"
        style={{
          gridTemplateColumns: columns ? `repeat(${columns}, ${tileSize}px)` : undefined,
          gap: TILE_GAP,
        }}
      >
        {cells}
      </div>
      <p id={instructions} hidden>
        {KEYBOARD_INSTRUCTIONS}
      </p>
      <div role="status" aria-live="assertive" className="sr-only" data-slot="tile-announcer">
        {keyboard.announcement}
      </div>
      {dragged && (
        <FloatingTile
          activity={dragged}
          size={tileSize}
          fullscreen={isFullscreen}
          x={origin.x}
          y={origin.y}
          elementRef={floatingRef}
        />
      )}
    </>
  );
}

export const KEYBOARD_INSTRUCTIONS =
  'Enter starts or stops tracking. Space picks the tile up; the arrow keys move it, Space drops it and Escape puts it back.';

interface LatestGrid {
  resolved: ReadonlyMap<number, GridCell>;
  layout: { rows: DrawnRows } | null;
  measure: { columns: number } | null;
}

interface KeyboardLift {
  id: number;
  /** The logical cell index it would be dropped on. */
  target: number;
}

/**
 * Moving tiles without a pointer: Space lifts the focused tile, the arrow keys move its target
 * cell through the drawn grid, Space drops it there (swapping with a tile that holds the cell)
 * and Escape or leaving the tile puts it back. Each step is announced.
 */
function useKeyboardMove({
  latest,
  byId,
  onDrop,
}: {
  latest: { current: LatestGrid };
  byId: ReadonlyMap<number, Activity>;
  onDrop: (next: TilePosition[]) => void;
}) {
  const [lift, setLift] = useState<KeyboardLift | null>(null);
  const [announcement, setAnnouncement] = useState('');
  const current = useRef({ lift, byId, onDrop });
  current.current = { lift, byId, onDrop };

  const name = (id: number) => current.current.byId.get(id)?.name ?? 'Tile';

  // A dropped tile moves in the page, which takes the focus off it; give it back.
  const refocus = useRef<number | null>(null);
  useEffect(() => {
    if (refocus.current === null) return;
    const id = refocus.current;
    refocus.current = null;
    document
      .querySelector<HTMLElement>(`[data-slot="activity-tile-grid"] [data-activity-id="${id}"]`)
      ?.focus();
  });

  const cancel = useCallback(() => {
    if (!current.current.lift) return;
    setAnnouncement(`${name(current.current.lift.id)} put back.`);
    setLift(null);
  }, []);

  const onKeyDown = useCallback(
    (activityId: number, event: ReactKeyboardEvent) => {
      const { resolved, layout, measure } = latest.current;
      const lifted = current.current.lift;
      const columns = measure?.columns ?? 0;
      if (event.key === ' ') {
        event.preventDefault();
        if (event.repeat) return;
        if (lifted?.id === activityId) {
          const target = { col: lifted.target % 12, row: Math.floor(lifted.target / 12) };
          const next = dropTile(resolved, activityId, target);
          if (next) {
            refocus.current = activityId;
            current.current.onDrop(next);
          }
          setAnnouncement(
            `${name(activityId)} dropped on ${describeCell(lifted.target, columns)}.`,
          );
          setLift(null);
          return;
        }
        const cell = resolved.get(activityId);
        if (!cell || columns === 0) return;
        const target = logicalIndex(cell);
        setLift({ id: activityId, target });
        setAnnouncement(
          `${name(activityId)} picked up, ${describeCell(target, columns)}. ${KEYBOARD_INSTRUCTIONS}`,
        );
        return;
      }
      if (lifted?.id !== activityId) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        setAnnouncement(`${name(activityId)} put back.`);
        setLift(null);
        return;
      }
      if (
        (event.key === 'ArrowLeft' ||
          event.key === 'ArrowRight' ||
          event.key === 'ArrowUp' ||
          event.key === 'ArrowDown') &&
        layout &&
        columns > 0
      ) {
        event.preventDefault();
        const target = moveByKey(lifted.target, event.key, columns, layout.rows);
        let holder: number | null = null;
        for (const [id, cell] of resolved) {
          if (id !== activityId && logicalIndex(cell) === target) holder = id;
        }
        setLift({ id: activityId, target });
        setAnnouncement(
          `${describeCell(target, columns)}${holder === null ? '' : `, swaps with ${name(holder)}`}.`,
        );
      }
    },
    [latest],
  );

  // Space clicks a button when it is released; on a tile it lifts and drops instead.
  const onKeyUp = useCallback((_activityId: number, event: ReactKeyboardEvent) => {
    if (event.key === ' ') event.preventDefault();
  }, []);

  return { lift, announcement, onKeyDown, onKeyUp, cancel };
}
