import type { IconType } from 'react-icons';

import { FLAG_CODES } from './flag-codes';
import { glyphFor } from './icon-loader';

/** An activity's `icon` that names a registry glyph starts with this. */
export const ICON_PREFIX = 'icon:';

/** The colour palette, in the order every colour chooser shows it (families of six). */
export const ACTIVITY_COLORS: readonly string[] = Object.freeze([
  '#3b82f6',
  '#0ea5e9',
  '#06b6d4',
  '#6366f1',
  '#1e40af',
  '#0284c7',
  '#ef4444',
  '#f87171',
  '#dc2626',
  '#ec4899',
  '#f43f5e',
  '#db2777',
  '#10b981',
  '#22c55e',
  '#059669',
  '#84cc16',
  '#65a30d',
  '#14b8a6',
  '#f59e0b',
  '#f97316',
  '#fb923c',
  '#eab308',
  '#fbbf24',
  '#ea580c',
  '#8b5cf6',
  '#a855f7',
  '#7c3aed',
  '#9333ea',
  '#c026d3',
  '#a21caf',
]);

/** The colour of a new activity's icon and of a new area; also what a missing area colour shows. */
export const DEFAULT_ACTIVITY_COLOR = '#3b82f6';

export interface SpecialFlag {
  readonly name: string;
  readonly emoji: string;
}

/** Flag emoji that are not national flags: always drawn as text, never as a flag image. */
export const SPECIAL_FLAGS: readonly SpecialFlag[] = Object.freeze([
  { name: 'white-flag', emoji: '\u{1F3F3}\u{FE0F}' },
  { name: 'black-flag', emoji: '\u{1F3F4}' },
  { name: 'pirate-flag', emoji: '\u{1F3F4}\u{200D}\u{2620}\u{FE0F}' },
  { name: 'checkered-flag', emoji: '\u{1F3C1}' },
  { name: 'triangular-flag', emoji: '\u{1F6A9}' },
  { name: 'rainbow-flag', emoji: '\u{1F3F3}\u{FE0F}\u{200D}\u{1F308}' },
  { name: 'transgender-flag', emoji: '\u{1F3F3}\u{FE0F}\u{200D}\u{26A7}\u{FE0F}' },
]);

const SPECIAL_FLAG_TEXTS = new Set(SPECIAL_FLAGS.map((flag) => flag.emoji));
const BUNDLED_FLAG_CODES = new Set(FLAG_CODES);

const REGIONAL_INDICATOR_A = 0x1f1e6;
const REGIONAL_INDICATOR_Z = 0x1f1ff;

function isRegionalIndicator(codePoint: number | undefined): codePoint is number {
  return (
    codePoint !== undefined &&
    codePoint >= REGIONAL_INDICATOR_A &&
    codePoint <= REGIONAL_INDICATOR_Z
  );
}

/** The registry key an "icon:" value names, or null for any other value. */
export function iconKeyOf(value: string | null | undefined): string | null {
  if (!value?.startsWith(ICON_PREFIX)) return null;
  return value.slice(ICON_PREFIX.length);
}

/**
 * The glyph an "icon:" value names, or null (no prefix, a key the registry lacks, or a glyph
 * whose set has not been loaded yet; `useGlyph` loads it).
 */
export function getActivityIcon(value: string | null | undefined): IconType | null {
  // NOTE: keys are looked up as own keys only, so "icon:constructor" and friends never reach
  // Object.prototype.
  return glyphFor(iconKeyOf(value)) ?? null;
}

/** True when the text starts with two regional-indicator letters (a national flag). */
export function isFlagEmoji(text: string | null | undefined): boolean {
  if (!text || text.length < 4) return false;
  // Each regional indicator takes two UTF-16 units, so the second starts at index 2.
  return isRegionalIndicator(text.codePointAt(0)) && isRegionalIndicator(text.codePointAt(2));
}

/** The lower-case two-letter code of a flag emoji ("us"), or null for anything else. */
export function getFlagCode(text: string | null | undefined): string | null {
  if (!text || !isFlagEmoji(text)) return null;
  const first = text.codePointAt(0) as number;
  const second = text.codePointAt(2) as number;
  return String.fromCharCode(
    0x61 + first - REGIONAL_INDICATOR_A,
    0x61 + second - REGIONAL_INDICATOR_A,
  );
}

/** The flag emoji of a two-letter code ("de" gives the flag of Germany). */
export function flagEmojiOf(code: string): string {
  const upper = code.toUpperCase();
  return String.fromCodePoint(
    REGIONAL_INDICATOR_A + upper.charCodeAt(0) - 0x41,
    REGIONAL_INDICATOR_A + upper.charCodeAt(1) - 0x41,
  );
}

/** True when the whole text is one of the special flags. */
export function isSpecialFlag(text: string | null | undefined): boolean {
  return !!text && SPECIAL_FLAG_TEXTS.has(text);
}

/** True when the bundle carries an image for this flag code. */
export function hasBundledFlag(code: string): boolean {
  return BUNDLED_FLAG_CODES.has(code);
}

/** The palette colour for a number, wrapping around the palette (ids, positions). */
export function getActivityColor(index: number): string {
  if (!Number.isFinite(index)) return ACTIVITY_COLORS[0] as string;
  const size = ACTIVITY_COLORS.length;
  const wrapped = ((Math.trunc(index) % size) + size) % size;
  return ACTIVITY_COLORS[wrapped] as string;
}
