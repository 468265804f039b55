/**
 * The activity form's state, its validation, the payload it sends and how the service's errors
 * land in its sections. Plain functions; the dialog holds one `FormValues`.
 */
import type {
  Activity,
  ActivityFields,
  ActivityGoal,
  Area,
  CustomSchedule,
  GoalPeriodType,
  GoalType,
} from '@/core/records';

import { equalSplit } from './area-split';
import { MAX_DAY_MINUTES, scheduleKeys, scheduleTotal } from './goal-text';

export const DEFAULT_ICON_COLOR = '#3b82f6';
/** The service keeps names of at most this many characters. */
export const MAX_NAME_LENGTH = 200;

export interface AssignmentRow {
  /** Stable key of the row while it is edited. */
  key: number;
  /** Unset while the user has not chosen. */
  area_id: number | null;
  percentage: number;
}

export interface FormValues {
  name: string;
  icon: string;
  iconColor: string;
  parent_id: number | null;
  assignments: AssignmentRow[];
  trackableEnabled: boolean;
  goalEnabled: boolean;
  goalType: GoalType;
  periodType: GoalPeriodType;
  targetMinutes: number;
  customSchedule: CustomSchedule | null;
}

/** The sections that keep a message; "form" holds what no section shows. */
export type Section = 'name' | 'parent' | 'assignments' | 'goal' | 'trackable' | 'form';
export type SectionErrors = Partial<Record<Section, string>>;

let rowKeys = 0;
export function nextRowKey(): number {
  rowKeys += 1;
  return rowKeys;
}

export function defaultValues(parentId: number | null = null): FormValues {
  return {
    name: '',
    icon: '',
    iconColor: DEFAULT_ICON_COLOR,
    parent_id: parentId,
    assignments: [],
    trackableEnabled: true,
    goalEnabled: false,
    goalType: 'minimum',
    periodType: 'daily',
    targetMinutes: 0,
    customSchedule: null,
  };
}

const GOAL_TYPES: readonly GoalType[] = ['minimum', 'maximum', 'exact'];
const PERIOD_TYPES: readonly GoalPeriodType[] = [
  'daily',
  'workday',
  'weekend',
  'weekly',
  'monthly',
];

/**
 * A schedule as the form edits it: only the keys its type knows, each a whole number of
 * minutes of at least 0. Keys the service wrote that no day or date names are answered in
 * `dropped`, so the form can say so instead of sending them back.
 */
export function cleanSchedule(
  custom: CustomSchedule | null | undefined,
  periodType: GoalPeriodType,
): { schedule: CustomSchedule | null; dropped: string[] } {
  if (periodType !== 'weekly' && periodType !== 'monthly') return { schedule: null, dropped: [] };
  const type = periodType;
  const source = custom && custom.type === type && custom.schedule ? custom.schedule : {};
  const known = new Set(scheduleKeys(type));
  const schedule: Record<string, number> = {};
  const dropped: string[] = [];
  for (const [key, value] of Object.entries(source)) {
    if (!known.has(key)) {
      dropped.push(key);
      continue;
    }
    if (value === null || value === undefined) continue;
    if (typeof value !== 'number' || !Number.isFinite(value)) {
      dropped.push(key);
      continue;
    }
    schedule[key] = Math.max(0, Math.round(value));
  }
  return { schedule: { type, schedule }, dropped };
}

/** The form filled from an activity (edit), with the defaults where it has nothing. */
export function valuesFromActivity(activity: Activity): {
  values: FormValues;
  droppedScheduleKeys: string[];
} {
  const goal: ActivityGoal | null = activity.goal ?? null;
  const goalType = goal && GOAL_TYPES.includes(goal.goalType) ? goal.goalType : 'minimum';
  const periodType = goal && PERIOD_TYPES.includes(goal.periodType) ? goal.periodType : 'daily';
  const { schedule, dropped } = goal
    ? cleanSchedule(goal.customSchedule, periodType)
    : { schedule: null, dropped: [] };
  return {
    values: {
      name: activity.name ?? '',
      icon: activity.icon ?? '',
      iconColor: activity.icon_color || DEFAULT_ICON_COLOR,
      parent_id: activity.parent_id ?? null,
      assignments: (activity.assignments ?? []).map((assignment) => ({
        key: nextRowKey(),
        area_id: assignment.area_id,
        percentage: assignment.percentage,
      })),
      trackableEnabled: activity.trackable !== false,
      goalEnabled: goal !== null,
      goalType,
      periodType,
      targetMinutes: goal && Number.isFinite(goal.targetMinutes) ? goal.targetMinutes : 0,
      customSchedule: schedule,
    },
    droppedScheduleKeys: dropped,
  };
}

/**
 * The activity and every activity below it. A parent cycle in the list ends the walk instead of
 * looping.
 */
export function descendantIds(activities: readonly Activity[], id: number): Set<number> {
  const childrenOf = new Map<number, number[]>();
  for (const activity of activities) {
    if (activity.parent_id === null || activity.parent_id === undefined) continue;
    const list = childrenOf.get(activity.parent_id) ?? [];
    list.push(activity.id);
    childrenOf.set(activity.parent_id, list);
  }
  const found = new Set<number>([id]);
  const queue = [id];
  while (queue.length > 0) {
    const current = queue.pop() as number;
    for (const child of childrenOf.get(current) ?? []) {
      if (found.has(child)) continue;
      found.add(child);
      queue.push(child);
    }
  }
  return found;
}

/** The ids the parent choice leaves out: the edited activity and all its descendants. */
export function excludedParentIds(
  activities: readonly Activity[],
  editedId: number | null,
): number[] {
  return editedId === null ? [] : [...descendantIds(activities, editedId)];
}

function capitalize(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

function nameLength(name: string): number {
  return Array.from(name).length;
}

export interface ValidationContext {
  useAreas: boolean;
  /** The activity list; a chosen parent missing from it has disappeared. */
  activities: readonly Activity[];
}

/** Each section's message; a later failing test of a section replaces an earlier one's. */
export function validate(values: FormValues, context: ValidationContext): SectionErrors {
  const errors: SectionErrors = {};

  const name = values.name.trim();
  if (name === '') errors.name = 'Name is required';
  else if (nameLength(values.name) > MAX_NAME_LENGTH) {
    errors.name = `Name must be at most ${MAX_NAME_LENGTH} characters (it has ${nameLength(values.name)})`;
  }

  if (
    values.parent_id !== null &&
    context.activities.length > 0 &&
    !context.activities.some((activity) => activity.id === values.parent_id)
  ) {
    errors.parent = 'The chosen parent activity no longer exists; choose another or None';
  }

  if (values.trackableEnabled && context.useAreas && values.assignments.length > 0) {
    const rows = values.assignments;
    if (rows.some((row) => row.area_id === null)) {
      errors.assignments = 'All assignments must have an area selected';
    } else if (new Set(rows.map((row) => row.area_id)).size !== rows.length) {
      errors.assignments = 'Cannot assign the same area multiple times';
    } else {
      const total = rows.reduce((sum, row) => sum + row.percentage, 0);
      if (total !== 100) {
        errors.assignments = `Total percentage must equal 100% (current: ${total}%)`;
      } else if (
        rows.some(
          (row) => !Number.isInteger(row.percentage) || row.percentage < 1 || row.percentage > 100,
        )
      ) {
        errors.assignments = 'Each percentage must be between 1 and 100';
      }
    }
  }

  if (values.goalEnabled) {
    const goal = goalError(values);
    if (goal) errors.goal = goal;
  }
  return errors;
}

function goalError(values: FormValues): string | null {
  const { periodType, customSchedule } = values;
  if (periodType === 'weekly' || periodType === 'monthly') {
    const weekly = periodType === 'weekly';
    if (!customSchedule || customSchedule.type !== periodType) {
      return weekly
        ? 'Weekly schedule requires at least one day with a goal'
        : 'Monthly schedule requires at least one date with a goal';
    }
    const schedule = customSchedule.schedule ?? {};
    const keys = scheduleKeys(periodType);
    const value = (key: string) => {
      const minutes = schedule[key];
      return typeof minutes === 'number' && Number.isFinite(minutes) ? minutes : 0;
    };
    if (!keys.some((key) => value(key) > 0)) {
      return weekly
        ? 'Select at least one day with a goal'
        : 'Select at least one date with a goal';
    }
    const tooLong = keys.find((key) => value(key) > MAX_DAY_MINUTES);
    if (tooLong !== undefined) {
      const label = weekly
        ? capitalize(tooLong)
        : tooLong === 'last'
          ? 'Last day'
          : `Day ${tooLong}`;
      return `${label} cannot exceed 24 hours`;
    }
    return null;
  }
  if (!(values.targetMinutes >= 1)) return 'Please set a target duration';
  if (values.targetMinutes > MAX_DAY_MINUTES) {
    return `Target duration cannot exceed ${MAX_DAY_MINUTES / 60} hours`;
  }
  return null;
}

/** Only the ticked keys its type knows, as whole minutes. */
function scheduleToSend(custom: CustomSchedule): CustomSchedule {
  const schedule: Record<string, number> = {};
  for (const key of scheduleKeys(custom.type)) {
    const value = custom.schedule?.[key];
    if (typeof value === 'number' && Number.isFinite(value)) schedule[key] = Math.round(value);
  }
  return { type: custom.type, schedule };
}

/** What a save sends (create or update). */
export function buildPayload(values: FormValues, useAreas: boolean): ActivityFields {
  const icon = values.icon.trim();
  let goal: ActivityGoal | null = null;
  if (values.goalEnabled) {
    const custom = values.customSchedule;
    if (
      (values.periodType === 'weekly' || values.periodType === 'monthly') &&
      custom &&
      custom.type === values.periodType
    ) {
      const sent = scheduleToSend(custom);
      goal = {
        goalType: values.goalType,
        targetMinutes: scheduleTotal(sent),
        periodType: values.periodType,
        customSchedule: sent,
      };
    } else {
      goal = {
        goalType: values.goalType,
        targetMinutes: Math.round(values.targetMinutes),
        periodType: values.periodType,
      };
    }
  }
  return {
    name: values.name,
    icon: icon === '' ? null : icon,
    icon_color: icon.startsWith('icon:') ? values.iconColor : null,
    parent_id: values.parent_id,
    trackable: values.trackableEnabled,
    assignments:
      values.trackableEnabled && useAreas
        ? values.assignments.map((row) => ({
            area_id: row.area_id as number,
            percentage: row.percentage,
          }))
        : [],
    goal,
  };
}

function firstText(value: unknown): string | null {
  if (typeof value === 'string') return value === '' ? null : value;
  if (Array.isArray(value)) return firstText(value[0]);
  if (value !== null && typeof value === 'object') {
    // A nested error object (e.g. goal: {targetMinutes: [...]}): its first message.
    for (const inner of Object.values(value as Record<string, unknown>)) {
      const found = firstText(inner);
      if (found !== null) return found;
    }
  }
  return null;
}

const SECTION_FIELDS = ['name', 'assignments', 'goal', 'trackable'] as const;

/**
 * The sections' messages after a failed save. `name`, `assignments`, `goal` and `trackable`
 * land in their sections; a general message that mentions "trackable" lands in that section;
 * anything else (parent, icon, colour, an activity deleted elsewhere, a lost connection) becomes
 * the form's own message, so no failure goes unseen.
 */
export function errorsFromFailure(
  fieldErrors: Record<string, unknown> | undefined,
  message: string,
): SectionErrors {
  const errors: SectionErrors = {};
  if (fieldErrors) {
    for (const field of SECTION_FIELDS) {
      const text = firstText(fieldErrors[field]);
      if (text !== null) errors[field] = text;
    }
    if (errors.trackable === undefined) {
      for (const key of ['non_field_errors', 'detail']) {
        const text = firstText(fieldErrors[key]);
        if (text !== null && /trackable/i.test(text)) {
          errors.trackable = text;
          break;
        }
      }
    }
  }
  if (Object.keys(errors).length === 0) {
    const other = fieldErrors
      ? ['parent_id', 'icon', 'icon_color']
          .map((key) => firstText(fieldErrors[key]))
          .find((text) => text !== null)
      : undefined;
    errors.form = other ?? (message || 'The activity could not be saved');
  }
  return errors;
}

/** Sections whose errors a failed submit expands. */
export function sectionsToExpand(
  errors: SectionErrors,
  values: FormValues,
): ('assignments' | 'goal')[] {
  const open: ('assignments' | 'goal')[] = [];
  if (errors.assignments && values.trackableEnabled) open.push('assignments');
  if (errors.goal && values.goalEnabled) open.push('goal');
  return open;
}

// The form tour's sample.

const SAMPLE_ICON = '\u{1F3BE}';
const SAMPLE_NAME = 'Play Tennis';

const SPORT_WORDS = [
  'sport',
  'exercise',
  'fitness',
  'health',
  'workout',
  'training',
  'gym',
  'tennis',
  'run',
  'swim',
  'yoga',
  'bike',
];
const WORK_WORDS = ['work', 'job', 'office', 'career', 'professional', 'focus', 'meeting', 'email'];
const LEARN_WORDS = ['learn', 'study', 'education', 'school', 'reading'];

function firstNamed(
  activities: readonly Activity[],
  words: readonly string[],
): Activity | undefined {
  return activities.find((activity) => {
    const name = activity.name.toLowerCase();
    return words.some((word) => name.includes(word));
  });
}

/** "icon-name": the tennis ball and "Play Tennis", each only where still empty. */
export function sampleIconName(values: FormValues): FormValues {
  return {
    ...values,
    icon: values.icon === '' ? SAMPLE_ICON : values.icon,
    name: values.name === '' ? SAMPLE_NAME : values.name,
  };
}

/** "parent": a parent that fits the name, else the first top-level activity. */
export function sampleParent(name: string, activities: readonly Activity[]): number | null {
  const lower = name.toLowerCase();
  const has = (words: readonly string[]) => words.some((word) => lower.includes(word));
  let match: Activity | undefined;
  if (has(SPORT_WORDS)) match = firstNamed(activities, SPORT_WORDS.slice(0, 7));
  else if (has(WORK_WORDS)) match = firstNamed(activities, WORK_WORDS.slice(0, 5));
  else if (has(LEARN_WORDS)) match = firstNamed(activities, LEARN_WORDS);
  match ??= activities.find(
    (activity) => activity.parent_id === null || activity.parent_id === undefined,
  );
  return match ? match.id : null;
}

const HEALTH_AREA = ['health', 'sport', 'fitness', 'wellness', 'exercise'];
const LEISURE_AREA = ['leisure', 'hobby', 'hobbies', 'fun', 'recreation', 'rest'];
const SOCIAL_AREA = ['social', 'friend', 'community', 'people', 'family'];

/** "assignments": health, leisure and social areas at 50/25/25, 60/40 or 100. */
export function sampleAssignments(areas: readonly Area[]): AssignmentRow[] {
  const used = new Set<number>();
  const found: Area[] = [];
  for (const words of [HEALTH_AREA, LEISURE_AREA, SOCIAL_AREA]) {
    const area = areas.find(
      (candidate) =>
        !used.has(candidate.id) &&
        words.some((word) => candidate.name.toLowerCase().includes(word)),
    );
    if (area) {
      used.add(area.id);
      found.push(area);
    }
  }
  const shares = found.length === 3 ? [50, 25, 25] : found.length === 2 ? [60, 40] : [100];
  const chosen = found.length > 0 ? found : areas.slice(0, 1);
  return chosen.map((area, index) => ({
    key: nextRowKey(),
    area_id: area.id,
    percentage: shares[index] ?? 0,
  }));
}

/** The first area in the list not yet used by a row (unset when all are). */
export function nextFreeArea(
  areas: readonly Area[],
  rows: readonly AssignmentRow[],
): number | null {
  const used = new Set(rows.map((row) => row.area_id));
  return areas.find((area) => !used.has(area.id))?.id ?? null;
}

/** Rows with the equal split applied. */
export function withEqualSplit(rows: readonly AssignmentRow[]): AssignmentRow[] {
  const split = equalSplit(rows.length);
  return rows.map((row, index) => ({ ...row, percentage: split[index] ?? 0 }));
}
