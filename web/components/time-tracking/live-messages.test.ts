import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LiveMessage } from '@/core/live-channel';
import type { TimeEntry } from '@/core/records';

import { applyLiveMessage, secondsToCredit, type TrackingState } from './live-messages';

function entry(id: number, extra: Partial<TimeEntry> = {}): TimeEntry {
  return {
    id,
    activity_id: id * 10,
    start_time: '2025-03-10T08:00:00',
    end_time: null,
    is_active: true,
    activity_name: `Activity ${id * 10}`,
    activity_icon: null,
    activity_icon_color: null,
    ...extra,
  };
}

const RUNNING = entry(1);
const closed = (e: TimeEntry) => ({ ...e, is_active: false, end_time: '2025-03-10T09:00:00' });
const base: TrackingState = {
  currentEntry: RUNNING,
  isLoading: true,
  error: 'old failure',
  isWebSocketConnected: true,
};

describe('applyLiveMessage', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each<[string, LiveMessage, TimeEntry | null, boolean, number[]]>([
    ['start elsewhere', { type: 'tracking_started', entry: entry(2) }, entry(2), true, []],
    ['stop', { type: 'tracking_stopped', entry: closed(RUNNING) }, null, true, [1]],
    [
      'switch',
      { type: 'tracking_switched', old_entry: closed(RUNNING), new_entry: entry(2) },
      entry(2),
      true,
      [1],
    ],
    ['state with nothing running', { type: 'current_state', entry: null }, null, false, []],
    ['delete of the running entry', { type: 'entry_deleted', entry_id: 1 }, null, true, []],
    ['delete of another entry', { type: 'entry_deleted', entry_id: 7 }, RUNNING, true, []],
    [
      'running entry merged away',
      { type: 'entry_activity_replaced', entry: entry(3), merged_entry_ids: [1] },
      entry(3),
      true,
      [],
    ],
    [
      'running entry got another activity, no merge list',
      { type: 'entry_activity_replaced', entry: entry(1, { activity_id: 99 }) },
      entry(1, { activity_id: 99 }),
      true,
      [],
    ],
    [
      'another entry replaced',
      { type: 'entry_activity_replaced', entry: entry(5), merged_entry_ids: [6] },
      RUNNING,
      true,
      [],
    ],
    [
      'split with an active second part',
      { type: 'entry_split', first_entry: closed(RUNNING), second_entry: entry(4) },
      entry(4),
      true,
      [],
    ],
    [
      'split of the running entry whose second part is not active',
      { type: 'entry_split', first_entry: closed(RUNNING), second_entry: closed(entry(4)) },
      RUNNING,
      true,
      [],
    ],
    [
      'adjust removing the running entry with a non-active entry',
      { type: 'entries_adjusted', entry: closed(entry(2)), removed_entry_ids: [1] },
      null,
      true,
      [],
    ],
    [
      'adjust removing the running entry into an active one',
      { type: 'entries_adjusted', entry: entry(2), removed_entry_ids: [1] },
      entry(2),
      true,
      [],
    ],
    [
      'adjust leaving the running entry',
      { type: 'entries_adjusted', removed_entry_ids: [8] },
      RUNNING,
      true,
      [],
    ],
    ['entry created', { type: 'entry_created' }, RUNNING, true, []],
  ])('%s', (_, message, current, refresh, credited) => {
    const outcome = applyLiveMessage(base, message);
    expect(outcome.state.currentEntry).toEqual(current);
    expect(outcome.refresh).toBe(refresh);
    expect(outcome.credit.map((e) => e.id)).toEqual(credited);
    expect(outcome.state.isWebSocketConnected).toBe(true);
  });

  it('current_state ends the first load and clears the error', () => {
    const { state } = applyLiveMessage(base, { type: 'current_state', entry: RUNNING });
    expect(state).toMatchObject({ isLoading: false, error: null });
  });

  it('an error message becomes the tracking error and keeps the entry', () => {
    const { state, refresh } = applyLiveMessage(base, {
      type: 'error',
      message: 'No such activity',
    });
    expect(state).toMatchObject({ currentEntry: RUNNING, error: 'No such activity' });
    expect(refresh).toBe(false);
  });

  it('an unknown type is logged and changes nothing', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const message = { type: 'brand_new' };
    const outcome = applyLiveMessage(base, message);
    expect(outcome.state).toBe(base);
    expect(warn).toHaveBeenCalledWith('TimeTracking: Unknown WebSocket message type', message);
  });

  it('a current_state entry missing its members leaves no running entry', () => {
    const { state } = applyLiveMessage(base, { type: 'current_state', entry: { bogus: true } });
    expect(state.currentEntry).toBeNull();
  });
});

describe('secondsToCredit', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 2, 10, 2, 0, 0));
  });
  afterEach(() => vi.useRealTimers());

  const iso = (d: Date) => d.toISOString();
  it.each<[string, Partial<TimeEntry>, number | null]>([
    [
      'across midnight counts from midnight',
      { start_time: iso(new Date(2025, 2, 9, 23, 0)), end_time: iso(new Date(2025, 2, 10, 1, 30)) },
      5_400,
    ],
    [
      'within today',
      { start_time: iso(new Date(2025, 2, 10, 0, 30)), end_time: iso(new Date(2025, 2, 10, 1, 0)) },
      1_800,
    ],
    [
      'ended before today',
      { start_time: iso(new Date(2025, 2, 9, 20, 0)), end_time: iso(new Date(2025, 2, 9, 21, 0)) },
      0,
    ],
    ['still running', { end_time: null }, null],
  ])('%s', (_, extra, seconds) => {
    expect(secondsToCredit(entry(1, extra))).toBe(seconds);
  });
});
