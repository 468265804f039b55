import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { runningStart, trackedTimeSeconds, useTrackedSeconds } from '@/components/track';
import type { DataStore } from '@/core/data-store';
import type { Activity, StatisticsResult, TimeEntry, TrackedTime } from '@/core/records';

import { usePeriodActivities } from './period';

const START = new Date(2026, 3, 29, 12, 0, 0).getTime();
const RUN_START = START - 40 * 60_000;

const split = (total: number): TrackedTime => ({
  hours: Math.floor(total / 3600),
  minutes: Math.floor((total % 3600) / 60),
  seconds: total % 60,
});

function reading(todaySeconds: number): Activity {
  return {
    id: 1,
    name: 'Reading',
    icon: null,
    icon_color: null,
    parent_id: null,
    order: 0,
    trackable: true,
    assignments: [],
    goal: null,
    todayTrackedTime: split(todaySeconds),
  };
}

const running: TimeEntry = {
  id: 5,
  activity_id: 1,
  start_time: new Date(RUN_START).toISOString(),
  end_time: null,
  is_active: true,
  activity_name: 'Reading',
  activity_icon: null,
  activity_icon_color: null,
};

/** The week view of one activity, as a tile shows it: the period total plus the live part. */
function WeekTile(props: { activities: Activity[]; entry: TimeEntry | null; store: DataStore }) {
  const { activities } = usePeriodActivities(props.activities, 'week', props.entry, props.store);
  const shown = useTrackedSeconds({
    serverSeconds: trackedTimeSeconds(activities[0]?.todayTrackedTime),
    running: props.entry !== null,
    start: runningStart(props.entry),
    followDay: false,
  });
  return <span data-testid="shown">{shown}</span>;
}

describe('week totals while a timer runs', () => {
  let minutes: number;
  let store: DataStore;
  beforeEach(() => {
    vi.useFakeTimers({ now: START });
    minutes = 120;
    store = {
      fetchStatistics: vi.fn(async (): Promise<StatisticsResult> => ({
        period: { start: '2026-04-27', end: '2026-05-03', label: 'This week' },
        total_minutes: minutes,
        items: [{ id: 1, name: 'Reading', minutes, percentage: 100, color: '#000000' }],
      })),
    } as unknown as DataStore;
  });
  afterEach(() => vi.useRealTimers());

  it('never dip when the list reloads, the minutes round the other way, or the timer stops', async () => {
    const shownValues: number[] = [];
    const first = [reading(0)];
    const view = render(<WeekTile activities={first} entry={running} store={store} />);
    const read = () => Number(view.getByTestId('shown').textContent);
    const step = async (ms: number) => {
      await act(() => vi.advanceTimersByTimeAsync(ms));
      shownValues.push(read());
    };
    await step(0);
    expect(read()).toBe(7200);
    await step(2_000);

    // The list reloads during the run (a new array, the same figures); the statistics that
    // follow are a minute ahead, as rounding of the running minutes may give.
    minutes = 121;
    const reloaded = [reading(0)];
    view.rerender(<WeekTile activities={reloaded} entry={running} store={store} />);
    await step(0);
    await step(1_000);

    // The stop: the running entry goes, then the service's credit of 40 min 3 s arrives.
    view.rerender(<WeekTile activities={reloaded} entry={null} store={store} />);
    await step(0);

    view.rerender(<WeekTile activities={[reading(2403)]} entry={null} store={store} />);
    await step(0);
    await step(5_000);

    for (let index = 1; index < shownValues.length; index += 1) {
      expect(shownValues[index]).toBeGreaterThanOrEqual(shownValues[index - 1] ?? 0);
    }
    expect(read()).toBe(7203);
  });
});
