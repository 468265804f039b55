import { describe, expect, it } from 'vitest';

import {
  advanceTrackedTime,
  INITIAL_TRACKED_TIME,
  runningStart,
  trackedTimeSeconds,
  type TrackedTimeInput,
  type TrackedTimeState,
} from './tracked-time';

const START = new Date(2026, 3, 27, 10, 0, 0).getTime();
const at = (seconds: number) => START + seconds * 1000;

/** Runs a sequence of updates and collects what each one shows. */
function run(steps: Partial<TrackedTimeInput>[], followDay = true): number[] {
  let state: TrackedTimeState = INITIAL_TRACKED_TIME;
  const shown: number[] = [];
  let last: TrackedTimeInput = {
    serverSeconds: 0,
    running: false,
    start: new Date(START).toISOString(),
    now: START,
    followDay,
  };
  for (const step of steps) {
    last = { ...last, ...step };
    const next = advanceTrackedTime(state, last);
    state = next.state;
    shown.push(next.shown);
  }
  return shown;
}

describe('advanceTrackedTime', () => {
  it('adds the running part to the server total, ticking with the clock', () => {
    expect(
      run([{ serverSeconds: 100, running: true, now: at(0) }, { now: at(1) }, { now: at(61) }]),
    ).toEqual([100, 101, 161]);
  });

  it('keeps a stop visible until the server total arrives, never dropping below it', () => {
    expect(
      run([
        { serverSeconds: 100, running: true, now: at(0) },
        { now: at(30) },
        { running: false, now: at(31) },
        { now: at(40) },
        { serverSeconds: 131, now: at(41) },
      ]),
    ).toEqual([100, 130, 130, 130, 131]);
  });

  it('drops a stopped part shorter than five seconds', () => {
    expect(
      run([
        { serverSeconds: 100, running: true, now: at(0) },
        { now: at(4) },
        { running: false, now: at(5) },
      ]),
    ).toEqual([100, 104, 100]);
  });

  it('keeps the live part in the update that brings a new server total during a run', () => {
    // The server's total holds finished time only, so dropping the live part would dip.
    expect(
      run([
        { serverSeconds: 100, running: true, now: at(0) },
        { now: at(10) },
        { serverSeconds: 200, now: at(11) },
        { now: at(12) },
      ]),
    ).toEqual([100, 110, 211, 212]);
  });

  it('measures a restarted timer from its new start', () => {
    const restart = new Date(at(100)).toISOString();
    expect(
      run([
        { serverSeconds: 0, running: true, now: at(0) },
        { now: at(20) },
        { running: false, now: at(21) },
        { running: true, start: restart, now: at(103) },
      ]),
    ).toEqual([0, 20, 20, 23]);
  });

  describe('across midnight', () => {
    const beforeMidnight = new Date(2026, 3, 27, 23, 59, 50).getTime();
    const afterMidnight = new Date(2026, 3, 28, 0, 0, 5).getTime();
    const start = new Date(beforeMidnight - 20_000).toISOString();

    it('a badge forgets yesterday: the old server total and frozen time count 0', () => {
      expect(
        run([
          { serverSeconds: 500, running: true, start, now: beforeMidnight },
          { now: afterMidnight },
          { serverSeconds: 0, now: afterMidnight + 1000 },
          { now: afterMidnight + 2000 },
        ]),
      ).toEqual([520, 5, 6, 7]);
    });

    it('a tile keeps no day: the server total stays until the service replaces it', () => {
      expect(
        run(
          [
            { serverSeconds: 500, running: true, start, now: beforeMidnight },
            { now: afterMidnight },
          ],
          false,
        ),
      ).toEqual([520, 505]);
    });
  });
});

describe('trackedTimeSeconds and runningStart', () => {
  it('reads the split total, absent as zero', () => {
    expect(trackedTimeSeconds({ hours: 1, minutes: 2, seconds: 3 })).toBe(3723);
    expect(trackedTimeSeconds(undefined)).toBe(0);
  });

  it("prefers today's start of an entry that began yesterday", () => {
    const entry = {
      id: 1,
      activity_id: 1,
      start_time: '2026-04-26T22:00:00Z',
      today_start_time: '2026-04-26T22:00:00.000Z',
      end_time: null,
      is_active: true,
      activity_name: 'A',
      activity_icon: null,
      activity_icon_color: null,
    };
    expect(runningStart(entry)).toBe('2026-04-26T22:00:00.000Z');
    expect(runningStart({ ...entry, today_start_time: undefined })).toBe('2026-04-26T22:00:00Z');
    expect(runningStart(null)).toBeNull();
  });
});
