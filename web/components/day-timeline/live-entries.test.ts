import { describe, expect, it } from 'vitest';

import type { TimeEntry } from '@/core/records';

import {
  applyBoundaryMove,
  applyEntryChange,
  applySplit,
  applyTimelineMessage,
} from './live-entries';
import { dayBounds, type DayBounds } from './timeline-model';

const bounds = dayBounds('2025-03-12') as DayBounds;
const at = (time: string, day = '2025-03-12') => new Date(`${day}T${time}`).toISOString();
const now = Date.parse(at('12:00'));

function entry(id: number, start: string, end: string | null): TimeEntry {
  return {
    id,
    activity_id: 1,
    start_time: start,
    end_time: end,
    is_active: end === null,
    activity_name: 'Work',
    activity_icon: null,
    activity_icon_color: null,
  };
}

const a = entry(1, at('08:00'), at('09:00'));
const b = entry(2, at('09:00'), at('10:00'));
const ids = (list: readonly TimeEntry[]) => list.map((item) => item.id);

describe('live messages on the day', () => {
  it.each([
    [
      'a start on the day is added, newest first',
      { type: 'tracking_started', entry: entry(3, at('11:00'), null) },
      [3, 2, 1],
    ],
    [
      'an open entry that began yesterday shows today',
      { type: 'tracking_started', entry: entry(3, at('20:00', '2025-03-11'), null) },
      [2, 1, 3],
    ],
    [
      'a start on another day is ignored',
      { type: 'tracking_started', entry: entry(3, at('11:00', '2025-03-13'), null) },
      [2, 1],
    ],
    [
      'a stop only replaces',
      { type: 'tracking_stopped', entry: entry(3, at('11:00'), at('11:30')) },
      [2, 1],
    ],
    ['a deletion removes', { type: 'entry_deleted', entry_id: 2 }, [1]],
    [
      'a replacement drops the merged ids',
      {
        type: 'entry_activity_replaced',
        entry: { ...a, end_time: at('10:00') },
        merged_entry_ids: [2],
      },
      [1],
    ],
    [
      'a split replaces both parts',
      {
        type: 'entry_split',
        first_entry: entry(2, at('09:00'), at('09:30')),
        second_entry: entry(5, at('09:30'), at('10:00')),
      },
      [5, 2, 1],
    ],
    [
      'an adjustment removes and moves',
      {
        type: 'entries_adjusted',
        entry: { ...b, start_time: at('08:00') },
        removed_entry_ids: [1],
      },
      [2],
    ],
    ['anything else changes nothing', { type: 'entry_created' }, [2, 1]],
    ['a malformed message changes nothing', { type: 'entry_split', first_entry: 'x' }, [2, 1]],
  ])('%s', (_name, message, expected) => {
    expect(ids(applyTimelineMessage([b, a], message, bounds, now))).toEqual(expected);
  });

  it('a switch ends the old entry and adds the new one', () => {
    const running = entry(3, at('10:00'), null);
    const next = applyTimelineMessage(
      [running, b, a],
      {
        type: 'tracking_switched',
        old_entry: { ...running, end_time: at('11:00'), is_active: false },
        new_entry: entry(4, at('11:00'), null),
      },
      bounds,
      now,
    );
    expect(ids(next)).toEqual([4, 3, 2, 1]);
    expect(next[1]?.end_time).toBe(at('11:00'));
  });
});

describe('own corrections', () => {
  it('a seam move changes both entries', () => {
    const moved = applyBoundaryMove([b, a], 1, 'end', at('09:10'), 2);
    expect(moved.find((item) => item.id === 1)?.end_time).toBe(at('09:10'));
    expect(moved.find((item) => item.id === 2)?.start_time).toBe(at('09:10'));
  });

  it('a replacement and a split put the answer in by id', () => {
    const replaced = applyEntryChange(
      [b, a],
      { entry: { ...a, activity_id: 9 }, merged_entry_ids: [2] },
      1,
    );
    expect(ids(replaced)).toEqual([1]);
    expect(replaced[0]?.activity_id).toBe(9);
    const split = applySplit([b, a], 2, {
      first_entry: entry(2, at('09:00'), at('09:30')),
      second_entry: entry(7, at('09:30'), at('10:00')),
    });
    expect(ids(split)).toEqual([7, 2, 1]);
  });
});
