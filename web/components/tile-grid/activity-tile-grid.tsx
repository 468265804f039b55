import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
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
  drawnRows,
  dropTile,
  hitTest,
  logicalIndex,
  positionsWithMissing,
  resolvePositions,
  TILE_GAP,
  toLogical,
  toVisual,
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
          cells.push(
            <ActivityTile
              key={activity.id}
              activity={activity}
              running={running}
              start={running ? start : null}
              size={tileSize}
              fullscreen={isFullscreen}
              lifted={activity.id === draggingId}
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
          cells.push(
            <div
              key={`empty-${visualIndex}`}
              data-slot="empty-cell"
              data-hovered={hovered === logical ? 'true' : undefined}
              className={cn(
                'rounded-xl transition-colors duration-100',
                hovered === logical &&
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
