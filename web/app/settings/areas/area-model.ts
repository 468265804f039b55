/**
 * The areas screen's rules as plain functions: what the form accepts and sends, how a refused
 * save reads in the dialog, and where a dropped card lands.
 */
import { ACTIVITY_COLORS } from '@/components/activity-icon';
import { ApiError, fieldErrorsOf, isSessionExpiredError } from '@/core/api-client';
import type { Area, AreaFields } from '@/core/records';

/** The colour an area without one is drawn in, and the form's first choice. */
export const DEFAULT_AREA_COLOR = ACTIVITY_COLORS[0] as string;
/** The service refuses longer names. */
export const MAX_AREA_NAME_LENGTH = 200;

const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;

/** "#1e40af" passes; "#abc", "blue" and "#12345g" do not. */
export function isHexColor(value: unknown): value is string {
  return typeof value === 'string' && HEX_COLOR.test(value);
}

/** The colour a card shows: the area's own when it is a real colour, else the default. */
export function displayColor(color: string | null | undefined): string {
  return isHexColor(color) ? color : DEFAULT_AREA_COLOR;
}

export interface AreaFormValues {
  name: string;
  color: string;
}

export function emptyForm(): AreaFormValues {
  return { name: '', color: DEFAULT_AREA_COLOR };
}

/** An area's values as the edit form starts with them; no colour preselects the first swatch. */
export function formFromArea(area: Area): AreaFormValues {
  return { name: area.name, color: area.color || DEFAULT_AREA_COLOR };
}

function nameLength(name: string): number {
  return Array.from(name).length;
}

/** The name's message, or null when the name may be sent. */
export function validateName(name: string): string | null {
  if (name.trim() === '') return 'Name is required';
  const length = nameLength(name);
  if (length > MAX_AREA_NAME_LENGTH) {
    return `Name must be at most ${MAX_AREA_NAME_LENGTH} characters (it has ${length})`;
  }
  return null;
}

/** The colour's message, or null when it may be sent (empty means no colour). */
export function validateColor(color: string): string | null {
  if (color === '' || isHexColor(color)) return null;
  return 'Choose a colour: it must be # followed by six hexadecimal digits';
}

export interface AreaFormErrors {
  name?: string;
  color?: string;
  /** A refusal that belongs to no field, shown above the fields. */
  form?: string;
}

export function validateForm(values: AreaFormValues): AreaFormErrors {
  const errors: AreaFormErrors = {};
  const name = validateName(values.name);
  if (name !== null) errors.name = name;
  const color = validateColor(values.color);
  if (color !== null) errors.color = color;
  return errors;
}

export function hasErrors(errors: AreaFormErrors): boolean {
  return Object.values(errors).some((message) => message !== undefined);
}

/** What a save sends: the name as typed and the colour, null when there is none. */
export function payloadOf(values: AreaFormValues): AreaFields {
  return { name: values.name, color: values.color === '' ? null : values.color };
}

function firstText(value: unknown): string | null {
  const first: unknown = Array.isArray(value) ? value[0] : value;
  return typeof first === 'string' && first !== '' ? first : null;
}

export const AREA_GONE_MESSAGE =
  'This area no longer exists. It may have been deleted on another device.';

/**
 * Where a refused save shows: the name's and colour's complaints under their fields, anything
 * else above the form, so that no refusal goes unseen. Null when the session ended (the sign-in
 * page is already on its way).
 */
export function errorsFromFailure(error: unknown, editing: boolean): AreaFormErrors | null {
  if (isSessionExpiredError(error)) return null;
  const fields = fieldErrorsOf(error);
  const errors: AreaFormErrors = {};
  const name = firstText(fields?.name);
  if (name !== null) errors.name = name;
  const color = firstText(fields?.color);
  if (color !== null) errors.color = color;
  if (hasErrors(errors)) return errors;
  if (editing && error instanceof ApiError && error.status === 404) {
    return { form: AREA_GONE_MESSAGE };
  }
  const message = error instanceof Error ? error.message : '';
  return { form: message || (editing ? 'Failed to update area' : 'Failed to create area') };
}

/** "Are you sure you want to delete "Work"? All associated data will be permanently removed." */
export function deleteQuestion(name: string): string {
  return `Are you sure you want to delete "${name}"? All associated data will be permanently removed.`;
}

/** What a refused deletion says: the service's words, or a plain fallback. */
export function deleteFailureMessage(error: unknown): string {
  const message = error instanceof Error ? error.message : '';
  return message || 'Failed to delete area';
}

/**
 * The reorder a drop asks for: the dragged area and the index of the card it was dropped on.
 * Null when nothing should be sent (dropped on nothing, on itself, or on a card that has gone).
 */
export function dropMove(
  areas: readonly Pick<Area, 'id'>[],
  activeId: number,
  overId: number | null,
): { id: number; index: number } | null {
  if (overId === null || overId === activeId) return null;
  const from = areas.findIndex((area) => area.id === activeId);
  const to = areas.findIndex((area) => area.id === overId);
  if (from === -1 || to === -1) return null;
  return { id: activeId, index: to };
}
