import { describe, expect, it } from 'vitest';

import type { Activity, TimeEntry } from '@/core/records';
import { deferred } from '@/core/test-helpers';

import { buildTrayState, createLatestSender, readTrayChoice } from './tray-state';

function activity(id: number, name: string, trackable = true): Activity {
  return {
    id,
    name,
    icon: null,
    icon_color: null,
    parent_id: null,
    order: id,
    trackable,
    assignments: [],
    goal: null,
  };
}

const ACTIVITIES = [1, 2, 3, 4, 5, 6, 7]
  .map((id) => activity(id, `A${id}`))
  .concat(activity(8, 'Folder', false));
const RUNNING: TimeEntry = {
  id: 9,
  activity_id: 2,
  start_time: '2026-03-01T09:00:00.000Z',
  end_time: null,
  is_active: true,
  activity_name: 'A2',
  activity_icon: null,
  activity_icon_color: null,
};

describe('buildTrayState', () => {
  it.each([
    ['nothing known', null, [], { running: null, recent: [] }],
    [
      'five trackable at most, in recency order, without folders, unknown ids or repeats',
      null,
      [8, 7, 99, 6, 6, 5, 4, 3, 2, 1],
      {
        running: null,
        recent: [7, 6, 5, 4, 3].map((id) => ({ id, name: `A${id}` })),
      },
    ],
    [
      'the running entry with its start',
      RUNNING,
      [2],
      {
        running: { name: 'A2', startedAt: Date.parse(RUNNING.start_time) },
        recent: [{ id: 2, name: 'A2' }],
      },
    ],
    [
      'a finished entry is not running',
      { ...RUNNING, is_active: false },
      [],
      { running: null, recent: [] },
    ],
  ])('%s', (_, entry, recentIds, expected) => {
    expect(buildTrayState(entry, ACTIVITIES, recentIds)).toEqual(expected);
  });
});

describe('readTrayChoice', () => {
  it.each([
    [{ action: 'stop' }, { action: 'stop' }],
    [
      { action: 'start', activityId: 4 },
      { action: 'start', activityId: 4 },
    ],
    [{ action: 'start', activityId: '4' }, null],
    [{ action: 'start', activityId: 1.5 }, null],
    [{ action: 'start' }, null],
    [{ action: 'delete' }, null],
    ['stop', null],
    [null, null],
  ])('%j reads as %j', (payload, expected) => {
    expect(readTrayChoice(payload)).toEqual(expected);
  });
});

describe('createLatestSender', () => {
  it('sends a burst as its first and last value, in order, one at a time', async () => {
    const sent: number[] = [];
    const answers: ReturnType<typeof deferred<null>>[] = [];
    const send = createLatestSender((value: number) => {
      sent.push(value);
      const answer = deferred<null>();
      answers.push(answer);
      return answer.promise;
    });
    for (let i = 1; i <= 20; i++) send(i);
    expect(sent).toEqual([1]);
    answers[0]?.resolve(null);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sent).toEqual([1, 20]);
    // A failed send does not stop the next.
    send(21);
    answers[1]?.reject(new Error('host gone'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sent).toEqual([1, 20, 21]);
  });
});
