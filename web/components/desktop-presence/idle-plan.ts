import { formatTime } from '@/core/calendar';
import type { DayKey, Instant, SplitResult, TimeEntry } from '@/core/records';

export type IdleChoice = 'keep' | 'discard' | 'stop';

/** A break as the host measured it: the last input before it and the first after, in ms. */
export interface IdleSpan {
  since: number;
  until: number;
}

/** The service calls the choices need. */
export interface IdleCorrectionApi {
  splitEntry(
    entryId: number,
    splitTime: Instant,
    newActivityId: number,
    selectedDate: DayKey,
  ): Promise<SplitResult>;
  deleteTimeEntry(id: number): Promise<void>;
}

function dayKeyOf(ms: number): DayKey {
  const date = new Date(ms);
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The time of day in the person's own format. */
export function clockTime(ms: number): string {
  return formatTime(ms);
}

/** "You were away for 23 min (from 14:05)". */
export function awayMessage(span: IdleSpan, formatTime: (ms: number) => string): string {
  const minutes = Math.max(1, Math.round((span.until - span.since) / 60_000));
  return `You were away for ${minutes} min (from ${formatTime(span.since)})`;
}

/**
 * Applies a choice to the entry that ran through the break. Only the part of the entry inside
 * the break is touched: "discard" cuts it out (the entry is split at both ends of the break and
 * the middle deleted, so a running timer runs on from the return), "stop" removes everything
 * from the break on, which ends the timer at the break's start. The splits keep the entry's
 * own activity, so what stays is exactly what was tracked before.
 */
export async function applyIdleChoice(
  api: IdleCorrectionApi,
  choice: IdleChoice,
  entry: TimeEntry,
  span: IdleSpan,
): Promise<void> {
  if (choice === 'keep') return;
  const start = Date.parse(entry.start_time);
  const end = entry.end_time === null ? null : Date.parse(entry.end_time);
  const from = Math.max(span.since, start);
  const until = choice === 'stop' ? Infinity : span.until;
  if (until <= from || (end !== null && end <= from)) return;

  let piece = entry.id;
  if (from > start) {
    const split = await api.splitEntry(
      piece,
      new Date(from).toISOString(),
      entry.activity_id,
      dayKeyOf(from),
    );
    piece = split.second_entry.id;
  }
  if (choice === 'discard' && (end === null || end > until)) {
    const split = await api.splitEntry(
      piece,
      new Date(until).toISOString(),
      entry.activity_id,
      dayKeyOf(until),
    );
    piece = split.first_entry.id;
  }
  await api.deleteTimeEntry(piece);
}
