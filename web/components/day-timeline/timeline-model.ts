/**
 * The rules of the day timeline as plain functions over milliseconds: which entries a day shows
 * and how long they are, the items between them, the handles, and where a dragged edge may go.
 * The component only draws what these answer.
 */
import { parseDayKey } from '@/core/calendar';
import type { DayKey, TimeEntry } from '@/core/records';

export const PX_PER_HOUR = 120;
export const MIN_ITEM_HEIGHT = 90;
export const CLOSING_GAP_HEIGHT = 40;
/** A pixel of pointer travel is this many seconds; moving down goes back in time. */
export const SECONDS_PER_PIXEL = 30;
/** Every entry a drag touches keeps at least this much. */
export const MIN_ENTRY_MS = 60_000;
/** A seam between two entries this short or shorter has nothing to move. */
export const SEAM_HANDLE_MIN_MS = 62_000;
/** The split dialog is offered from this display length on. */
export const SPLIT_MIN_MS = 120_000;
const HOUR_MS = 3_600_000;

export interface DayBounds {
  /** Local midnight. */
  start: number;
  /** 23:59:59.999 local. */
  end: number;
}

/** The local start and last millisecond of a day; null for a key that is no real date. */
export function dayBounds(day: DayKey): DayBounds | null {
  const start = parseDayKey(day);
  if (Number.isNaN(start.getTime())) return null;
  const next = new Date(start);
  next.setDate(next.getDate() + 1);
  return { start: start.getTime(), end: next.getTime() - 1 };
}

export function instantMs(value: string | null | undefined): number | null {
  if (!value) return null;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : ms;
}

export interface DisplayEntry {
  id: number;
  entry: TimeEntry;
  running: boolean;
  /** The entry's start, raised to the day's start. */
  startMs: number;
  /** Now for the running entry, else its end (an hour after the start without one), lowered to the day's end. */
  endMs: number;
}

/**
 * The entries of a day as drawn: duplicates dropped (the first kept), times cut to the day, the
 * running entry first and the rest newest first. An entry whose start does not read is left out;
 * one whose end lies before its start is drawn with no length rather than a negative one.
 */
export function toDisplayEntries(
  raw: readonly TimeEntry[],
  bounds: DayBounds,
  now: number,
): DisplayEntry[] {
  const seen = new Set<number>();
  const out: DisplayEntry[] = [];
  for (const entry of raw) {
    if (seen.has(entry.id)) continue;
    seen.add(entry.id);
    const start = instantMs(entry.start_time);
    if (start === null) continue;
    const running = entry.is_active && entry.end_time === null;
    const end = running ? now : (instantMs(entry.end_time) ?? start + HOUR_MS);
    const startMs = Math.max(start, bounds.start);
    const endMs = Math.max(startMs, Math.min(end, bounds.end));
    if (start > bounds.end || end < bounds.start) continue;
    out.push({ id: entry.id, entry, running, startMs, endMs });
  }
  return out.sort((a, b) => {
    if (a.running !== b.running) return a.running ? -1 : 1;
    return b.startMs - a.startMs || b.id - a.id;
  });
}

export type TimelineItem =
  | { kind: 'entry'; id: string; entry: DisplayEntry }
  | {
      kind: 'gap';
      id: string;
      start: number;
      end: number;
      minutes: number;
      ms: number;
      /** The older entry below the gap and the newer one above it. */
      olderId: number;
      newerId: number;
    }
  | { kind: 'seam'; id: string; older: DisplayEntry; newer: DisplayEntry };

export function gapId(olderId: number, newerId: number): string {
  return `gap-${olderId}-${newerId}`;
}

/**
 * The rows from top (newest) to bottom: entries, with a gap where the newer starts after the
 * older ends and a seam where they touch. `keepGap` names a gap that stays even at length 0,
 * because a drag is closing it.
 */
export function buildItems(entries: readonly DisplayEntry[], keepGap?: string): TimelineItem[] {
  const items: TimelineItem[] = [];
  entries.forEach((entry, index) => {
    items.push({ kind: 'entry', id: `entry-${entry.id}`, entry });
    const older = entries[index + 1];
    if (!older) return;
    const id = gapId(older.id, entry.id);
    if (entry.startMs > older.endMs || (id === keepGap && entry.startMs === older.endMs)) {
      const ms = entry.startMs - older.endMs;
      items.push({
        kind: 'gap',
        id,
        start: older.endMs,
        end: entry.startMs,
        minutes: Math.floor(ms / 60_000),
        ms,
        olderId: older.id,
        newerId: entry.id,
      });
    } else if (entry.startMs === older.endMs) {
      items.push({ kind: 'seam', id: `shared-${older.id}-${entry.id}`, older, newer: entry });
    }
  });
  return items;
}

/** 90 px up to 30 minutes, then 120 px an hour. */
export function itemHeight(ms: number): number {
  const minutes = Math.floor(Math.max(0, ms) / 60_000);
  if (minutes <= 30) return MIN_ITEM_HEIGHT;
  return Math.max(MIN_ITEM_HEIGHT, (minutes / 60) * PX_PER_HOUR);
}

/** The margin above and below a gap row. */
export const GAP_MARGIN = 4;

/** The height a row takes in the list, margins included; `closingGap` is the gap a drag holds open. */
export function rowHeight(item: TimelineItem, closingGap?: string | null): number {
  if (item.kind === 'seam') return 0;
  if (item.kind === 'entry') return itemHeight(item.entry.endMs - item.entry.startMs);
  return (item.id === closingGap ? CLOSING_GAP_HEIGHT : itemHeight(item.ms)) + 2 * GAP_MARGIN;
}

/**
 * How many rows from the top cover `heightPx`. The count never ends between an entry and the
 * seam or gap below it, so the last entry drawn keeps its boundary, handle and all.
 */
export function firstRowCount(
  items: readonly TimelineItem[],
  heightPx: number,
  closingGap?: string | null,
): number {
  let height = 0;
  for (const [index, item] of items.entries()) {
    height += rowHeight(item, closingGap);
    if (height < heightPx || item.kind !== 'entry') continue;
    const next = items[index + 1];
    return next && next.kind !== 'entry' ? index + 2 : index + 1;
  }
  return items.length;
}

/** Rows per block of the list that the browser may skip drawing while the block is out of view. */
export const ROWS_PER_CHUNK = 24;

export interface RowChunk {
  /** Counted from the oldest block, so a new entry at the top leaves every other block as it was. */
  key: string;
  items: TimelineItem[];
  /** The block's rows' height, margins included: its size while it is skipped. */
  height: number;
  /** Holds the running entry, whose block grows with the clock and so is never skipped. */
  running: boolean;
}

/**
 * A block may begin at a seam (its handle reaches up over the entry above, and the later block
 * paints over the earlier) or at an entry below a gap (its end handle reaches up into the gap),
 * never where a handle of the block above would reach down under the next block's first row.
 */
function mayBeginChunk(items: readonly TimelineItem[], index: number): boolean {
  const item = items[index];
  if (!item) return false;
  return item.kind === 'seam' || (item.kind === 'entry' && items[index - 1]?.kind === 'gap');
}

/**
 * The first `shown` rows in blocks of about `size`. The blocks are cut from the oldest row up,
 * so the usual change, a new entry at the top, moves no row from one block to another (which
 * would draw it anew).
 */
export function chunkRows(
  items: readonly TimelineItem[],
  shown: number,
  closingGap?: string | null,
  size: number = ROWS_PER_CHUNK,
): RowChunk[] {
  const starts: number[] = [];
  let count = 0;
  for (let index = items.length - 1; index > 0; index -= 1) {
    count += 1;
    if (count >= size && mayBeginChunk(items, index)) {
      starts.push(index);
      count = 0;
    }
  }
  starts.push(0);
  const chunks: RowChunk[] = [];
  for (let n = starts.length - 1; n >= 0; n -= 1) {
    const start = starts[n] as number;
    if (start >= shown) break;
    const end = Math.min(n > 0 ? (starts[n - 1] as number) : items.length, shown);
    const rows = items.slice(start, end);
    chunks.push({
      key: `chunk-${n}`,
      items: rows,
      height: rowsHeight(rows, closingGap),
      running: rows.some((item) => item.kind === 'entry' && item.entry.running),
    });
  }
  return chunks;
}

/** The height of `items` together, for a filler that stands in for them. */
export function rowsHeight(items: readonly TimelineItem[], closingGap?: string | null): number {
  return items.reduce((sum, item) => sum + rowHeight(item, closingGap), 0);
}

export interface Handles {
  /** A handle on the entry's end (its top edge). */
  top: boolean;
  /** A handle on the entry's start (its bottom edge). */
  bottom: boolean;
  topTouches: boolean;
  bottomTouches: boolean;
}

/**
 * Which free edges of the entry at `index` (in display order) can be dragged. The end of a
 * stopped entry is always free to move, even when it stopped a moment ago: that is how a
 * forgotten stop is corrected.
 */
export function handlesOf(
  entries: readonly DisplayEntry[],
  index: number,
  bounds: DayBounds,
): Handles {
  const entry = entries[index];
  if (!entry) return { top: false, bottom: false, topTouches: false, bottomTouches: false };
  const above = entries[index - 1];
  const below = entries[index + 1];
  const topTouches = above !== undefined && above.startMs === entry.endMs;
  const bottomTouches = below !== undefined && below.endMs === entry.startMs;
  return {
    top: !topTouches && !entry.running && entry.endMs < bounds.end,
    bottom: !bottomTouches && entry.startMs > bounds.start,
    topTouches,
    bottomTouches,
  };
}

export function seamHasHandle(older: DisplayEntry, newer: DisplayEntry): boolean {
  return (
    older.endMs - older.startMs > SEAM_HANDLE_MIN_MS ||
    newer.endMs - newer.startMs > SEAM_HANDLE_MIN_MS
  );
}

/** Whole seconds the edge moves for a pointer moved `pixelsDown` (up is negative). */
export function offsetSeconds(pixelsDown: number): number {
  const seconds = Math.round(-SECONDS_PER_PIXEL * pixelsDown);
  return seconds === 0 ? 0 : seconds;
}

export type Edge = 'top' | 'bottom';

/** What a drag needs to know, fixed when it starts. */
export interface DragPlan {
  entryId: number;
  edge: Edge;
  /** The entry's display instants when the drag started. */
  startMs: number;
  endMs: number;
  /** The entry on the other side of a seam, when the edge is one. */
  other: { id: number; startMs: number; endMs: number } | null;
  /** The free edge's neighbour: the start of the entry above (top) or end of the one below (bottom). */
  neighbour: number | null;
  bounds: DayBounds;
}

/** Builds the plan for dragging `edge` of the entry at `index`; null when that edge has no handle. */
export function planDrag(
  entries: readonly DisplayEntry[],
  index: number,
  edge: Edge,
  bounds: DayBounds,
): DragPlan | null {
  const entry = entries[index];
  if (!entry) return null;
  const handles = handlesOf(entries, index, bounds);
  const above = entries[index - 1];
  const below = entries[index + 1];
  const base = { entryId: entry.id, edge, startMs: entry.startMs, endMs: entry.endMs, bounds };
  if (edge === 'top') {
    if (handles.topTouches && above) {
      if (!seamHasHandle(entry, above)) return null;
      const other = { id: above.id, startMs: above.startMs, endMs: above.endMs };
      return { ...base, other, neighbour: null };
    }
    if (!handles.top) return null;
    return { ...base, other: null, neighbour: above ? above.startMs : null };
  }
  if (handles.bottomTouches && below) {
    if (!seamHasHandle(below, entry)) return null;
    const other = { id: below.id, startMs: below.startMs, endMs: below.endMs };
    return { ...base, other, neighbour: null };
  }
  if (!handles.bottom) return null;
  return { ...base, other: null, neighbour: below ? below.endMs : null };
}

/** The edge's instant when the drag started. */
export function edgeInstant(plan: DragPlan): number {
  return plan.edge === 'top' ? plan.endMs : plan.startMs;
}

/**
 * The range the dragged edge may take during the preview, or null when the limits contradict
 * each other (the boundary is locked). An entry already under a minute may not shrink further,
 * and a neighbour under a minute may not be grown into.
 */
export function previewLimits(plan: DragPlan, now: number): { low: number; high: number } | null {
  const at = edgeInstant(plan);
  const { bounds, other } = plan;
  let low: number;
  let high: number;
  if (plan.edge === 'top') {
    low = Math.min(at, plan.startMs + MIN_ENTRY_MS);
    high = Math.min(bounds.end, now);
    if (other) high = Math.min(high, Math.max(at, other.endMs - MIN_ENTRY_MS));
    else if (plan.neighbour !== null) high = Math.min(high, plan.neighbour);
  } else {
    high = Math.max(at, plan.endMs - MIN_ENTRY_MS);
    low = bounds.start;
    if (other) low = Math.max(low, Math.min(at, other.startMs + MIN_ENTRY_MS));
    else if (plan.neighbour !== null) low = Math.max(low, plan.neighbour);
  }
  return low <= high ? { low, high } : null;
}

/** Where the edge shows for an offset during the drag. */
export function previewInstant(plan: DragPlan, seconds: number, now: number): number {
  const at = edgeInstant(plan);
  const limits = previewLimits(plan, now);
  if (!limits) return at;
  return Math.min(limits.high, Math.max(limits.low, at + seconds * 1000));
}

export type DropOutcome =
  | { kind: 'none' }
  | { kind: 'refused'; message: string }
  | {
      kind: 'send';
      boundary: 'start' | 'end';
      instant: number;
      /** A free edge landed exactly on its neighbour: the gap is closed. */
      closesGap: boolean;
    };

const ceilSecond = (ms: number) => Math.ceil(ms / 1000) * 1000;
const floorSecond = (ms: number) => Math.floor(ms / 1000) * 1000;

/**
 * What releasing after `seconds` of offset sends. The end never passes now nor the day's end;
 * every entry involved keeps a minute; a result that moved less than a second sends nothing.
 */
export function dropOutcome(plan: DragPlan, seconds: number, now: number): DropOutcome {
  if (!Number.isFinite(seconds)) return { kind: 'none' };
  const at = edgeInstant(plan);
  let instant = at + seconds * 1000;
  let low: number;
  let high: number;
  if (plan.edge === 'top') {
    low = ceilSecond(plan.startMs) + MIN_ENTRY_MS;
    high = Math.min(plan.bounds.end, now);
    if (plan.other) high = Math.min(high, floorSecond(plan.other.endMs) - MIN_ENTRY_MS);
    else if (plan.neighbour !== null) high = Math.min(high, plan.neighbour);
  } else {
    high = floorSecond(plan.endMs) - MIN_ENTRY_MS;
    low = plan.bounds.start;
    if (plan.other) low = Math.max(low, ceilSecond(plan.other.startMs) + MIN_ENTRY_MS);
    else if (plan.neighbour !== null) low = Math.max(low, plan.neighbour);
  }
  if (low > high) {
    return { kind: 'refused', message: 'There is no room to move this boundary.' };
  }
  instant = Math.min(high, Math.max(low, instant));
  if (Math.abs(instant - at) < 1000) return { kind: 'none' };
  const closesGap = plan.other === null && plan.neighbour !== null && instant === plan.neighbour;
  return { kind: 'send', boundary: plan.edge === 'top' ? 'end' : 'start', instant, closesGap };
}

/** Split choices for an entry of `minutes` whole minutes: none below two. */
export function splitRange(minutes: number): { min: number; max: number; initial: number } | null {
  const whole = Math.floor(minutes);
  if (!Number.isFinite(whole) || whole < 2) return null;
  return { min: 1, max: whole - 1, initial: Math.floor(whole / 2) };
}

/** Tick marks on the split scale: every minute, or every ten past 100 minutes, plus both ends. */
export function splitTickCount(minutes: number): number {
  const step = minutes > 100 ? 10 : 1;
  return Math.floor((minutes - 1) / step) + 2;
}

/** The split instant: the start moved to the next whole second strictly after it, plus the minutes. */
export function splitInstant(startMs: number, minutes: number): number {
  const second = Math.floor(startMs / 1000) * 1000 + 1000;
  return second + minutes * 60_000;
}

/** "09:30" on `day` as a local instant; null when the text is no time of day. */
export function localTimeOn(day: DayKey, time: string): number | null {
  const bounds = dayBounds(day);
  const match = /^(\d{2}):(\d{2})$/.exec(time);
  if (!bounds || !match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return null;
  const at = new Date(bounds.start);
  at.setHours(hours, minutes, 0, 0);
  return at.getTime();
}

/** The start and end a manual entry sends, or null when the end is not after the start. */
export function manualEntryRange(
  day: DayKey,
  start: string,
  end: string,
): { start: string; end: string; ms: number } | null {
  const from = localTimeOn(day, start);
  const to = localTimeOn(day, end);
  if (from === null || to === null || to <= from) return null;
  return { start: new Date(from).toISOString(), end: new Date(to).toISOString(), ms: to - from };
}

function hoursMinutes(ms: number): { hours: number; minutes: number; seconds: number } {
  const total = Math.floor(Math.max(0, ms) / 1000);
  return {
    hours: Math.floor(total / 3600),
    minutes: Math.floor((total % 3600) / 60),
    seconds: total % 60,
  };
}

/** "1h 5m", or "5m" under an hour. */
export function formatLength(ms: number): string {
  const { hours, minutes } = hoursMinutes(ms);
  return hours > 0 ? `${hours}h ${minutes}m` : `${minutes}m`;
}

/** "1h 5m 9s", or "5m 9s" under an hour. */
export function formatLengthSeconds(ms: number): string {
  const { hours, minutes, seconds } = hoursMinutes(ms);
  return hours > 0 ? `${hours}h ${minutes}m ${seconds}s` : `${minutes}m ${seconds}s`;
}

/** "5h 12m", "0h 5m": the header's total, both parts always. */
export function formatHoursMinutes(totalMinutes: number): string {
  const minutes = Math.max(0, Math.floor(totalMinutes));
  return `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
}

/** "2h 5m", "2h" or "5m": the magnifier's lengths. */
export function formatShortLength(ms: number): string {
  const { hours, minutes } = hoursMinutes(ms);
  if (hours > 0) return minutes > 0 ? `${hours}h ${minutes}m` : `${hours}h`;
  return `${minutes}m`;
}

/** The header's total: the sum of the entries' whole minutes. */
export function dayTotalMinutes(entries: readonly DisplayEntry[]): number {
  return entries.reduce(
    (sum, entry) => sum + Math.floor((entry.endMs - entry.startMs) / 60_000),
    0,
  );
}
