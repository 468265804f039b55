import { beforeAll, describe, expect, it } from 'vitest';

import { FLAG_CODES } from './flag-codes';
import { loadGlyphSet } from './icon-loader';
import { ICON_REGISTRY } from './icon-registry';
import {
  ACTIVITY_COLORS,
  SPECIAL_FLAGS,
  flagEmojiOf,
  getActivityColor,
  getActivityIcon,
  getFlagCode,
  isFlagEmoji,
  isSpecialFlag,
} from './icon-values';

const GERMANY = '\u{1F1E9}\u{1F1EA}';

describe('icon registry', () => {
  beforeAll(() => loadGlyphSet('fa6'));

  it('holds 582 lower-case keys, each with a glyph', () => {
    const keys = Object.keys(ICON_REGISTRY);
    expect(keys).toHaveLength(582);
    for (const key of keys) {
      expect(key).toMatch(/^[a-z0-9]+$/);
      expect(typeof ICON_REGISTRY[key]).toBe('function');
    }
  });

  it('shares a glyph only between the three alias pairs', () => {
    const byGlyph = new Map<unknown, string[]>();
    for (const [key, glyph] of Object.entries(ICON_REGISTRY)) {
      byGlyph.set(glyph, [...(byGlyph.get(glyph) ?? []), key]);
    }
    const shared = [...byGlyph.values()].filter((keys) => keys.length > 1);
    expect(shared.map((keys) => keys.sort())).toEqual(
      expect.arrayContaining([
        ['idea', 'lightbulb'],
        ['mountains', 'mountainsgi'],
        ['sailboat', 'sailboatgi'],
      ]),
    );
    expect(shared).toHaveLength(3);
  });

  it.each([
    ['icon:running', ICON_REGISTRY.running],
    ['icon:mapmarker', ICON_REGISTRY.mapmarker],
    ['running', null],
    ['icon:', null],
    ['icon:nosuchkey', null],
    ['icon:constructor', null],
    ['icon:__proto__', null],
    ['icon:Running', null],
    ['', null],
    [null, null],
    [undefined, null],
  ])('getActivityIcon(%j)', (value, glyph) => {
    expect(getActivityIcon(value)).toBe(glyph);
  });
});

describe('flags', () => {
  it.each([
    [GERMANY, true, 'de'],
    ['\u{1F1FA}\u{1F1F8}', true, 'us'],
    [`${GERMANY} extra`, true, 'de'],
    ['\u{1F1E9}', false, null], // a lone regional indicator, two code units
    ['\u{1F1E9}x', false, null],
    ['\u{1F1E9}\uD83C', false, null], // broken surrogate pair
    ['\uD83C\uDDE9', false, null],
    ['DE', false, null],
    ['', false, null],
    [null, false, null],
  ])('%j is a flag: %s, code %s', (text, flag, code) => {
    expect(isFlagEmoji(text)).toBe(flag);
    expect(getFlagCode(text)).toBe(code);
  });

  it('turns every picker flag code into an emoji and back', () => {
    expect(FLAG_CODES).toHaveLength(63);
    for (const code of FLAG_CODES) expect(getFlagCode(flagEmojiOf(code))).toBe(code);
  });

  it('knows the seven special flags, none of them a national flag', () => {
    expect(SPECIAL_FLAGS.map((flag) => flag.name)).toEqual([
      'white-flag',
      'black-flag',
      'pirate-flag',
      'checkered-flag',
      'triangular-flag',
      'rainbow-flag',
      'transgender-flag',
    ]);
    for (const { emoji } of SPECIAL_FLAGS) {
      expect(isSpecialFlag(emoji)).toBe(true);
      expect(isFlagEmoji(emoji)).toBe(false);
    }
    expect(isSpecialFlag(`${SPECIAL_FLAGS[1]?.emoji} `)).toBe(false);
    expect(isSpecialFlag(GERMANY)).toBe(false);
    expect(isSpecialFlag(null)).toBe(false);
  });
});

describe('palette', () => {
  it.each([
    [0, '#3b82f6'],
    [30, '#3b82f6'],
    [31, '#0ea5e9'],
    [29, '#a21caf'],
    [-1, '#a21caf'],
    [Number.NaN, '#3b82f6'],
  ])('getActivityColor(%d) is %s', (index, colour) => {
    expect(getActivityColor(index)).toBe(colour);
  });

  it('has 30 distinct colours', () => {
    expect(new Set(ACTIVITY_COLORS).size).toBe(30);
  });
});
