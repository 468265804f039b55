/**
 * The tile grid's geometry as plain functions. Positions are stored in a logical grid of
 * twelve columns and drawn in fewer columns on narrow windows, in reading order, so one stored
 * arrangement fits every width.
 */
import { GOAL_COLORS, type GoalProgress } from '@/components/track';
import type { TilePosition } from '@/core/records';

export const LOGICAL_COLUMNS = 12;
export const TILE_GAP = 8;
export const MAX_TILE_SIZE = 115;
/** Width of one column plus its gap at which another column is worth adding. */
const COLUMN_STEP = 108;
const COLUMN_COUNTS = [12, 10, 8, 6, 4, 3] as const;
/** Vertical padding the fullscreen pane keeps around the grid. */
const FULLSCREEN_PADDING = 16;

export interface GridMeasure {
  columns: number;
  tileSize: number;
}

/** A cell of a grid: logical (twelve columns) or visual (the drawn column count). */
export interface GridCell {
  col: number;
  row: number;
}

/** Column count and tile size for a container `width` pixels wide. */
export function measureGrid(width: number): GridMeasure {
  const n = Math.floor((width + TILE_GAP) / COLUMN_STEP);
  const columns = COLUMN_COUNTS.find((count) => n >= count) ?? 3;
  // A container not laid out yet measures 0; a negative size would draw nonsense.
  const fitted = Math.floor((width - (columns - 1) * TILE_GAP) / columns);
  return { columns, tileSize: Math.max(0, Math.min(MAX_TILE_SIZE, fitted)) };
}

export function logicalIndex(cell: GridCell): number {
  return cell.row * LOGICAL_COLUMNS + cell.col;
}

function fromLogicalIndex(index: number): GridCell {
  return { col: index % LOGICAL_COLUMNS, row: Math.floor(index / LOGICAL_COLUMNS) };
}

export function toVisual(cell: GridCell, columns: number): GridCell {
  const index = logicalIndex(cell);
  return { col: index % columns, row: Math.floor(index / columns) };
}

export function toLogical(cell: GridCell, columns: number): GridCell {
  return fromLogicalIndex(cell.row * columns + cell.col);
}

function whole(value: number): number {
  return Number.isFinite(value) ? Math.floor(value) : 0;
}

/** A stored cell brought into the logical grid: columns 0 to 11, rows from 0. */
export function clampCell(position: GridCell): GridCell {
  return {
    col: Math.min(LOGICAL_COLUMNS - 1, Math.max(0, whole(position.col))),
    row: Math.max(0, whole(position.row)),
  };
}

/**
 * The last logical row a stored tile may sit in, as the service enforces it. A row beyond it
 * (written by an older service) counts as no stored cell: the tile is placed after the others
 * instead of making the grid draw every empty row down to it.
 */
export const MAX_TILE_ROW = 999;

function firstStoredById(stored: readonly TilePosition[]): Map<number, TilePosition> {
  const byId = new Map<number, TilePosition>();
  for (const position of stored) {
    if (position.row > MAX_TILE_ROW) continue;
    if (!byId.has(position.activityId)) byId.set(position.activityId, position);
  }
  return byId;
}

function nextFree(index: number, taken: Set<number>): number {
  let free = index;
  while (taken.has(free)) free += 1;
  return free;
}

/**
 * Where every activity of `activityIds` (trackable, in list order) is drawn: stored cells
 * clamped, a collision moved forward to the next free cell, and activities without a stored
 * cell placed after the last occupied one. The map iterates in list order.
 */
export function resolvePositions(
  activityIds: readonly number[],
  stored: readonly TilePosition[],
): Map<number, GridCell> {
  const byId = firstStoredById(stored);
  const taken = new Set<number>();
  const indexById = new Map<number, number>();
  for (const id of activityIds) {
    const position = byId.get(id);
    if (!position || indexById.has(id)) continue;
    const index = nextFree(logicalIndex(clampCell(position)), taken);
    taken.add(index);
    indexById.set(id, index);
  }
  let next = taken.size === 0 ? 0 : Math.max(...taken) + 1;
  for (const id of activityIds) {
    if (indexById.has(id)) continue;
    next = nextFree(next, taken);
    taken.add(next);
    indexById.set(id, next);
  }
  const resolved = new Map<number, GridCell>();
  for (const id of activityIds) {
    const index = indexById.get(id);
    if (index !== undefined) resolved.set(id, fromLogicalIndex(index));
  }
  return resolved;
}

/** The resolved cells as the list the backend stores. */
export function toTilePositions(resolved: ReadonlyMap<number, GridCell>): TilePosition[] {
  return [...resolved].map(([activityId, cell]) => ({ activityId, col: cell.col, row: cell.row }));
}

/**
 * The list to save when some trackable activities have no stored cell: the stored cells of the
 * activities still trackable, as stored, then the missing ones after the last occupied stored
 * cell. Null when there is nothing to save.
 */
export function positionsWithMissing(
  activityIds: readonly number[],
  stored: readonly TilePosition[],
): TilePosition[] | null {
  if (activityIds.length === 0) return null;
  const trackable = new Set(activityIds);
  const byId = firstStoredById(stored);
  const missing = activityIds.filter((id) => !byId.has(id));
  if (missing.length === 0) return null;
  const kept = [...byId.values()].filter((position) => trackable.has(position.activityId));
  const taken = new Set(kept.map((position) => logicalIndex(clampCell(position))));
  let next = taken.size === 0 ? 0 : Math.max(...taken) + 1;
  const added = missing.map((activityId) => {
    next = nextFree(next, taken);
    taken.add(next);
    return { activityId, ...fromLogicalIndex(next) };
  });
  return [...kept, ...added];
}

export interface DrawnRows {
  first: number;
  /** Inclusive. */
  last: number;
}

/**
 * The visual rows to draw: from the topmost occupied row to the one after the bottom-most (never
 * ending above row 2), and in fullscreen enough rows to fill the window's height.
 */
export function drawnRows(
  occupiedRows: readonly number[],
  options: { fullscreen: boolean; innerHeight: number; tileSize: number },
): DrawnRows {
  const first = occupiedRows.length === 0 ? 0 : Math.min(...occupiedRows);
  const bottom = occupiedRows.length === 0 ? 0 : Math.max(...occupiedRows);
  let last = Math.max(bottom + 1, 2);
  if (options.fullscreen && options.tileSize > 0) {
    const fill = Math.floor(
      (options.innerHeight - FULLSCREEN_PADDING + TILE_GAP) / (options.tileSize + TILE_GAP),
    );
    last = Math.max(last, first + fill - 1);
  }
  return { first, last };
}

export interface GridBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

/**
 * The visual cell under the point (x, y), or null. Columns are centred in the box. A point
 * above or below the grid's box is outside, so a drop there leaves the grid as it was.
 */
export function hitTest(
  x: number,
  y: number,
  box: GridBox,
  measure: GridMeasure,
  firstRow: number,
): GridCell | null {
  const { columns, tileSize } = measure;
  if (tileSize <= 0 || y < box.top || y >= box.top + box.height) return null;
  const content = columns * tileSize + (columns - 1) * TILE_GAP;
  const margin = (box.width - content) / 2;
  const col = Math.floor((x - box.left - margin) / (tileSize + TILE_GAP));
  const row = Math.floor((y - box.top) / (tileSize + TILE_GAP)) + firstRow;
  if (col < 0 || col >= columns || row < 0) return null;
  return { col, row };
}

/**
 * The arrangement after dropping `draggedId` on the logical cell `target`: it swaps with the
 * activity holding that cell, or simply moves there. Null when nothing changes.
 */
export function dropTile(
  resolved: ReadonlyMap<number, GridCell>,
  draggedId: number,
  target: GridCell,
): TilePosition[] | null {
  const from = resolved.get(draggedId);
  if (!from) return null;
  const targetIndex = logicalIndex(target);
  if (logicalIndex(from) === targetIndex) return null;
  const next = new Map(resolved);
  for (const [id, cell] of resolved) {
    if (id !== draggedId && logicalIndex(cell) === targetIndex) next.set(id, from);
  }
  next.set(draggedId, { col: target.col, row: target.row });
  return toTilePositions(next);
}

export interface GoalFill {
  /** Height as a percentage of the tile; the layer adds 4 px on top. */
  percent: number;
  opacity: number;
  color: string;
}

/** The goal fill of a tile; `progress` is null when the activity has no goal today. */
export function goalFill(progress: GoalProgress | null, running: boolean): GoalFill {
  let percent = progress ? Math.min(100, Math.max(0, progress.fillPercent)) : 0;
  let opacity = progress ? Math.min(0.05 + (0.2 * progress.progressPercent) / 100, 0.45) : 0.05;
  if (running) {
    percent = Math.max(percent, 20);
    opacity = Math.max(opacity, 0.15);
  }
  return { percent, opacity, color: GOAL_COLORS[progress ? progress.status : 'none'] };
}

/** Below these a change of the fill draws the same pixels: half a pixel of height, one of 255 alpha levels. */
const FILL_HEIGHT_STEP_PX = 0.5;
const FILL_OPACITY_STEP = 1 / 255;

/**
 * The fill to draw next, given the one drawn: a running goal creeps up by a sliver each second,
 * and each change repaints the tile's lower half, so the drawn fill is kept until the change
 * would show. `size` is the tile's side in pixels.
 */
export function nextDrawnFill(drawn: GoalFill | null, next: GoalFill, size: number): GoalFill {
  if (
    drawn !== null &&
    drawn.color === next.color &&
    (Math.abs(next.percent - drawn.percent) * size) / 100 < FILL_HEIGHT_STEP_PX &&
    Math.abs(next.opacity - drawn.opacity) < FILL_OPACITY_STEP
  ) {
    return drawn;
  }
  return next;
}

export type ArrowKey = 'ArrowLeft' | 'ArrowRight' | 'ArrowUp' | 'ArrowDown';

/**
 * Where a tile lifted by keyboard goes on an arrow key: one visual cell in that direction,
 * never off the drawn grid (but one row below it, as a drag may). Logical indices in and out.
 */
export function moveByKey(index: number, key: ArrowKey, columns: number, rows: DrawnRows): number {
  const visual = toVisual(fromLogicalIndex(index), columns);
  const col =
    key === 'ArrowLeft'
      ? Math.max(0, visual.col - 1)
      : key === 'ArrowRight'
        ? Math.min(columns - 1, visual.col + 1)
        : visual.col;
  const row =
    key === 'ArrowUp'
      ? Math.max(rows.first, visual.row - 1)
      : key === 'ArrowDown'
        ? Math.min(rows.last, visual.row + 1)
        : visual.row;
  return logicalIndex(toLogical({ col, row }, columns));
}

/** "row 2, column 3" of a logical index as the person sees it in `columns` columns. */
export function describeCell(index: number, columns: number): string {
  const visual = toVisual(fromLogicalIndex(index), columns);
  return `row ${visual.row + 1}, column ${visual.col + 1}`;
}
