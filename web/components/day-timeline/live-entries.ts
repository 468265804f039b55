/**
 * How the day's raw entries follow the live channel and the view's own corrections. Every change
 * is applied by id to the latest list, so two changes in quick succession never undo each other.
 */
import type { LiveMessage } from '@/core/live-channel';
import type { EntryChange, SplitResult, TimeEntry } from '@/core/records';

import { instantMs, type DayBounds } from './timeline-model';

function asEntry(value: unknown): TimeEntry | null {
  if (!value || typeof value !== 'object') return null;
  const entry = value as Partial<TimeEntry>;
  return typeof entry.id === 'number' && typeof entry.start_time === 'string'
    ? (value as TimeEntry)
    : null;
}

function idsOf(value: unknown): number[] {
  return Array.isArray(value) ? value.filter((id): id is number => typeof id === 'number') : [];
}

/** Newest start first; entries whose start does not read go last. */
export function orderEntries(entries: readonly TimeEntry[]): TimeEntry[] {
  const key = (entry: TimeEntry) => instantMs(entry.start_time) ?? Number.NEGATIVE_INFINITY;
  return [...entries].sort((a, b) => key(b) - key(a) || b.id - a.id);
}

/** Whether an entry's time (up to now while it runs) overlaps the day. */
export function overlapsDay(entry: TimeEntry, bounds: DayBounds, now: number): boolean {
  const start = instantMs(entry.start_time);
  if (start === null) return false;
  const end = entry.end_time === null ? Math.max(now, start) : instantMs(entry.end_time);
  return start <= bounds.end && (end ?? start) > bounds.start;
}

/** Replaces the entry with the same id; adds it only when `add` says so. */
export function putEntry(
  entries: readonly TimeEntry[],
  entry: TimeEntry,
  add: boolean,
): TimeEntry[] {
  let found = false;
  const next = entries.map((item) => {
    if (item.id !== entry.id) return item;
    found = true;
    return entry;
  });
  if (!found && add) next.push(entry);
  return next;
}

export function removeIds(entries: readonly TimeEntry[], ids: readonly number[]): TimeEntry[] {
  if (ids.length === 0) return [...entries];
  const gone = new Set(ids);
  return entries.filter((entry) => !gone.has(entry.id));
}

/** The day's entries after one live message; the same list when the message changes nothing. */
export function applyTimelineMessage(
  entries: readonly TimeEntry[],
  message: LiveMessage,
  bounds: DayBounds,
  now: number,
): readonly TimeEntry[] {
  const startedOnDay = (list: readonly TimeEntry[], value: unknown) => {
    const entry = asEntry(value);
    if (!entry || !overlapsDay(entry, bounds, now)) return list;
    return orderEntries(putEntry(list, entry, true));
  };
  switch (message.type) {
    case 'tracking_started':
      return startedOnDay(entries, message.entry);
    case 'tracking_stopped': {
      const entry = asEntry(message.entry);
      return entry ? putEntry(entries, entry, false) : entries;
    }
    case 'tracking_switched': {
      const old = asEntry(message.old_entry);
      const list = old ? putEntry(entries, old, false) : [...entries];
      return orderEntries(startedOnDay(list, message.new_entry));
    }
    case 'entry_deleted':
      return typeof message.entry_id === 'number'
        ? removeIds(entries, [message.entry_id])
        : entries;
    case 'entry_activity_replaced': {
      const entry = asEntry(message.entry);
      const list = removeIds(entries, idsOf(message.merged_entry_ids));
      return orderEntries(entry ? putEntry(list, entry, false) : list);
    }
    case 'entry_split': {
      const first = asEntry(message.first_entry);
      const second = asEntry(message.second_entry);
      if (!first || !second) return entries;
      const list = removeIds(entries, [first.id, second.id]);
      return orderEntries([...list, first, second]);
    }
    case 'entries_adjusted': {
      let list = removeIds(entries, idsOf(message.removed_entry_ids));
      const entry = asEntry(message.entry);
      if (entry) list = putEntry(list, entry, false);
      const adjacent = asEntry(message.adjacent_entry);
      if (adjacent) list = putEntry(list, adjacent, false);
      return list;
    }
    default:
      return entries;
  }
}

/** After a replace or a manual entry: the merged ids go, the answer's entry comes in. */
export function applyEntryChange(
  entries: readonly TimeEntry[],
  change: EntryChange,
  replacedId?: number,
): TimeEntry[] {
  const gone = [...idsOf(change.merged_entry_ids)];
  if (replacedId !== undefined) gone.push(replacedId);
  return orderEntries(putEntry(removeIds(entries, gone), change.entry, true));
}

export function applySplit(
  entries: readonly TimeEntry[],
  entryId: number,
  result: SplitResult,
): TimeEntry[] {
  const list = removeIds(entries, [entryId]);
  return orderEntries(
    putEntry(putEntry(list, result.first_entry, true), result.second_entry, true),
  );
}

/** After an accepted boundary move: the entry, and at a seam its neighbour, take the new instant. */
export function applyBoundaryMove(
  entries: readonly TimeEntry[],
  entryId: number,
  boundary: 'start' | 'end',
  instant: string,
  otherId: number | null,
): TimeEntry[] {
  return orderEntries(
    entries.map((entry) => {
      if (entry.id === entryId) {
        return boundary === 'end'
          ? { ...entry, end_time: instant, duration: undefined }
          : { ...entry, start_time: instant, today_start_time: undefined, duration: undefined };
      }
      if (otherId !== null && entry.id === otherId) {
        return boundary === 'end'
          ? { ...entry, start_time: instant, today_start_time: undefined, duration: undefined }
          : { ...entry, end_time: instant, duration: undefined };
      }
      return entry;
    }),
  );
}
