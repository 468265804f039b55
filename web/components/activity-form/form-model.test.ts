import { describe, expect, it } from 'vitest';

import type { Activity, Area } from '@/core/records';

import {
  buildPayload,
  cleanSchedule,
  defaultValues,
  errorsFromFailure,
  excludedParentIds,
  sampleAssignments,
  sampleParent,
  validate,
  valuesFromActivity,
  type FormValues,
} from './form-model';

function activity(id: number, name: string, parent: number | null = null): Activity {
  return {
    id,
    name,
    icon: null,
    icon_color: null,
    parent_id: parent,
    order: 0,
    trackable: true,
    assignments: [],
    goal: null,
  };
}

const LIST = [
  activity(1, 'Work'),
  activity(2, 'Deep Work', 1),
  activity(3, 'Focus', 2),
  activity(4, 'Sport'),
];
const context = { useAreas: true, activities: LIST };

function values(patch: Partial<FormValues>): FormValues {
  return { ...defaultValues(), name: 'Tennis', ...patch };
}

const row = (area_id: number | null, percentage: number, key = Math.random()) => ({
  key,
  area_id,
  percentage,
});

describe('validation', () => {
  it.each<[string, Partial<FormValues>, Record<string, string>]>([
    ['an empty name', { name: '   ' }, { name: 'Name is required' }],
    [
      'a 201-character name',
      { name: 'x'.repeat(201) },
      { name: 'Name must be at most 200 characters (it has 201)' },
    ],
    ['a 200-character name', { name: 'x'.repeat(200) }, {}],
    [
      'a row without area',
      { assignments: [row(null, 100)] },
      { assignments: 'All assignments must have an area selected' },
    ],
    [
      'the same area twice',
      { assignments: [row(1, 60), row(1, 40)] },
      { assignments: 'Cannot assign the same area multiple times' },
    ],
    [
      'a total of 90',
      { assignments: [row(1, 60), row(2, 30)] },
      { assignments: 'Total percentage must equal 100% (current: 90%)' },
    ],
    [
      'a share of 0',
      { assignments: [row(1, 100), row(2, 0)] },
      { assignments: 'Each percentage must be between 1 and 100' },
    ],
    [
      'rows while not trackable',
      { trackableEnabled: false, assignments: [row(1, 60), row(2, 30)] },
      {},
    ],
    [
      'a weekly goal with Monday at 0',
      {
        goalEnabled: true,
        periodType: 'weekly',
        customSchedule: { type: 'weekly', schedule: { monday: 0 } },
      },
      { goal: 'Select at least one day with a goal' },
    ],
    [
      'a weekly goal without schedule',
      { goalEnabled: true, periodType: 'weekly', customSchedule: null },
      { goal: 'Weekly schedule requires at least one day with a goal' },
    ],
    [
      'a weekly day over 24 hours',
      {
        goalEnabled: true,
        periodType: 'weekly',
        customSchedule: { type: 'weekly', schedule: { sunday: 30, tuesday: 1500 } },
      },
      { goal: 'Tuesday cannot exceed 24 hours' },
    ],
    [
      'a monthly goal with nothing',
      {
        goalEnabled: true,
        periodType: 'monthly',
        customSchedule: { type: 'monthly', schedule: {} },
      },
      { goal: 'Select at least one date with a goal' },
    ],
    [
      'the last day over 24 hours',
      {
        goalEnabled: true,
        periodType: 'monthly',
        customSchedule: { type: 'monthly', schedule: { last: 1441 } },
      },
      { goal: 'Last day cannot exceed 24 hours' },
    ],
    [
      'day 3 over 24 hours',
      {
        goalEnabled: true,
        periodType: 'monthly',
        customSchedule: { type: 'monthly', schedule: { '3': 1441 } },
      },
      { goal: 'Day 3 cannot exceed 24 hours' },
    ],
    [
      'a daily goal of 0',
      { goalEnabled: true, targetMinutes: 0 },
      { goal: 'Please set a target duration' },
    ],
    [
      'a daily goal over 24 hours',
      { goalEnabled: true, targetMinutes: 1441 },
      { goal: 'Target duration cannot exceed 24 hours' },
    ],
    [
      'a parent that disappeared',
      { parent_id: 99 },
      { parent: 'The chosen parent activity no longer exists; choose another or None' },
    ],
  ])('%s', (_name, patch, expected) => {
    expect(validate(values(patch), context)).toEqual(expected);
  });
});

describe('the payload', () => {
  it('sends goal null, no assignments when not trackable, and trims the icon', () => {
    expect(
      buildPayload(
        values({ icon: '  ', trackableEnabled: false, assignments: [row(1, 100)] }),
        true,
      ),
    ).toEqual({
      name: 'Tennis',
      icon: null,
      icon_color: null,
      parent_id: null,
      trackable: false,
      assignments: [],
      goal: null,
    });
  });

  it('keeps the colour only for "icon:" values', () => {
    expect(buildPayload(values({ icon: '🎾', iconColor: '#ef4444' }), true).icon_color).toBeNull();
    expect(buildPayload(values({ icon: 'icon:book', iconColor: '#ef4444' }), true).icon_color).toBe(
      '#ef4444',
    );
  });

  it('sends no assignments for a user without areas', () => {
    expect(buildPayload(values({ assignments: [row(1, 100)] }), false).assignments).toEqual([]);
  });

  it('sends a monthly schedule with its sum, and a daily goal without schedule', () => {
    expect(
      buildPayload(
        values({
          goalEnabled: true,
          periodType: 'monthly',
          customSchedule: { type: 'monthly', schedule: { '1': 30, '15': 30 } },
        }),
        true,
      ).goal,
    ).toEqual({
      goalType: 'minimum',
      targetMinutes: 60,
      periodType: 'monthly',
      customSchedule: { type: 'monthly', schedule: { '1': 30, '15': 30 } },
    });
    expect(
      buildPayload(
        values({ goalEnabled: true, goalType: 'exact', targetMinutes: 90, customSchedule: null }),
        true,
      ).goal,
    ).toEqual({ goalType: 'exact', targetMinutes: 90, periodType: 'daily' });
  });

  it('drops schedule keys that no day names', () => {
    const filled = valuesFromActivity({
      ...activity(9, 'Swim'),
      goal: {
        goalType: 'minimum',
        targetMinutes: 99,
        periodType: 'weekly',
        customSchedule: { type: 'weekly', schedule: { funday: 60, monday: 30 } },
      },
    });
    expect(filled.droppedScheduleKeys).toEqual(['funday']);
    expect(buildPayload(filled.values, true).goal).toEqual({
      goalType: 'minimum',
      targetMinutes: 30,
      periodType: 'weekly',
      customSchedule: { type: 'weekly', schedule: { monday: 30 } },
    });
    expect(cleanSchedule(null, 'daily')).toEqual({ schedule: null, dropped: [] });
  });
});

describe('server errors', () => {
  it.each<[string, Record<string, unknown> | undefined, string, Record<string, string>]>([
    [
      'field lists go to their sections',
      { name: ['Name must be at most 200 characters.'], goal: ['Bad goal'] },
      'x',
      { name: 'Name must be at most 200 characters.', goal: 'Bad goal' },
    ],
    [
      'a trackable detail',
      { detail: 'Folders are not Trackable here' },
      'x',
      { trackable: 'Folders are not Trackable here' },
    ],
    [
      'a parent error shows in the form',
      { parent_id: ['Parent activity not found.'] },
      'Parent activity not found.',
      { form: 'Parent activity not found.' },
    ],
    [
      'a colour error shows in the form',
      { icon_color: ['Colour must be # followed by six hexadecimal digits.'] },
      'm',
      { form: 'Colour must be # followed by six hexadecimal digits.' },
    ],
    ['a 404 shows in the form', { detail: 'Not found.' }, 'Not found.', { form: 'Not found.' }],
    ['a lost connection shows in the form', undefined, 'Network error', { form: 'Network error' }],
  ])('%s', (_name, fieldErrors, message, expected) => {
    expect(errorsFromFailure(fieldErrors, message)).toEqual(expected);
  });
});

describe('the parent choice', () => {
  it('never offers the activity itself or its descendants', () => {
    expect(excludedParentIds(LIST, 1).sort()).toEqual([1, 2, 3]);
    expect(excludedParentIds(LIST, 3)).toEqual([3]);
    expect(excludedParentIds(LIST, null)).toEqual([]);
  });

  it('ends on a parent cycle', () => {
    const cycle = [activity(1, 'A', 2), activity(2, 'B', 1)];
    expect(excludedParentIds(cycle, 1).sort()).toEqual([1, 2]);
  });
});

describe('the form tour sample', () => {
  const areas: Area[] = [
    { id: 1, name: 'Work', color: null },
    { id: 2, name: 'Health', color: null },
    { id: 3, name: 'Leisure', color: null },
    { id: 4, name: 'Family & Friends', color: null },
  ];

  it('chooses a fitting parent', () => {
    expect(sampleParent('Play Tennis', LIST)).toBe(4);
    expect(sampleParent('Email', LIST)).toBe(1);
    expect(sampleParent('Painting', LIST)).toBe(1);
    expect(sampleParent('Painting', [])).toBeNull();
  });

  it('splits over health, leisure and social areas', () => {
    expect(sampleAssignments(areas).map((r) => [r.area_id, r.percentage])).toEqual([
      [2, 50],
      [3, 25],
      [4, 25],
    ]);
    expect(sampleAssignments(areas.slice(0, 3)).map((r) => [r.area_id, r.percentage])).toEqual([
      [2, 60],
      [3, 40],
    ]);
    expect(sampleAssignments([areas[0] as Area]).map((r) => [r.area_id, r.percentage])).toEqual([
      [1, 100],
    ]);
    expect(sampleAssignments([])).toEqual([]);
  });
});
