import { describe, expect, it } from 'vitest';

import { FLAG_CODES, SPECIAL_FLAGS, getFlagCode } from '@/components/activity-icon';
import { ICON_REGISTRY } from '@/components/activity-icon/icon-registry';

import { EMOJI_CATEGORIES, EMOJI_KEYWORDS } from './emoji-catalogue';
import { ICON_CATEGORIES } from './icon-categories';
import { ICON_KEYWORDS } from './icon-keywords';
import { searchEmojis, searchIcons, searchQuery } from './icon-search';

const graphemes = new Intl.Segmenter('en', { granularity: 'grapheme' });

describe('icon categories', () => {
  it('has the 21 categories with their sizes, 588 entries in all', () => {
    expect(ICON_CATEGORIES.map(({ name, icons }) => [name, icons.length])).toEqual([
      ['Sports', 32],
      ['Work', 45],
      ['Health', 44],
      ['Food', 52],
      ['Learning', 37],
      ['Social', 30],
      ['Travel', 24],
      ['Home', 22],
      ['Music', 28],
      ['Entertainment', 34],
      ['Creative', 28],
      ['Shopping', 29],
      ['Nature', 18],
      ['Weather', 21],
      ['Technology', 16],
      ['Time', 20],
      ['Achievement', 24],
      ['Symbols', 43],
      ['Construction', 14],
      ['Files', 20],
      ['Outdoor', 7],
    ]);
  });

  it('offers every registry key but mapmarker, and only registry keys', () => {
    const offered = new Set(ICON_CATEGORIES.flatMap(({ icons }) => icons));
    const registry = Object.keys(ICON_REGISTRY);
    expect(registry.filter((key) => !offered.has(key))).toEqual(['mapmarker']);
    expect([...offered].filter((key) => !Object.hasOwn(ICON_REGISTRY, key))).toEqual([]);
  });

  it('lists seven keys in two categories and no key twice in one', () => {
    const counts = new Map<string, number>();
    for (const { icons } of ICON_CATEGORIES) {
      expect(new Set(icons).size).toBe(icons.length);
      for (const key of icons) counts.set(key, (counts.get(key) ?? 0) + 1);
    }
    const twice = [...counts].filter(([, count]) => count === 2).map(([key]) => key);
    expect(twice.sort()).toEqual(
      ['calculator', 'check', 'cloud', 'lightbulb', 'marker', 'printer', 'rocket'].sort(),
    );
  });

  it('has 262 keyword rows, all for registry keys', () => {
    const keys = Object.keys(ICON_KEYWORDS);
    expect(keys).toHaveLength(262);
    expect(keys.filter((key) => !Object.hasOwn(ICON_REGISTRY, key))).toEqual([]);
    expect(ICON_KEYWORDS.running).toBe('run бег бегать спорт fitness cardio exercise marathon jog');
    expect(ICON_KEYWORDS.clock).toBe('часы time watch hour minute');
  });
});

describe('emoji catalogue', () => {
  it('has the 17 categories with their sizes, 1,316 entries in all', () => {
    const sizes = EMOJI_CATEGORIES.map(({ name, emojis }) => [name, emojis.length]);
    expect(sizes).toEqual([
      ['Smileys', 56],
      ['Emotions', 49],
      ['Gestures', 52],
      ['People', 51],
      ['Activities', 27],
      ['Sports', 63],
      ['Food', 68],
      ['Drinks', 55],
      ['Animals', 118],
      ['Nature', 27],
      ['Travel', 110],
      ['Objects', 144],
      ['Work', 61],
      ['Music', 29],
      ['Weather', 45],
      ['Symbols', 291],
      ['Flags', 70],
    ]);
    expect(sizes.reduce((sum, [, size]) => sum + (size as number), 0)).toBe(1316);
  });

  it('holds single emoji graphemes, none twice in one category', () => {
    for (const { name, emojis } of EMOJI_CATEGORIES) {
      expect(new Set(emojis).size, name).toBe(emojis.length);
      for (const emoji of emojis) expect([...graphemes.segment(emoji)], emoji).toHaveLength(1);
    }
  });

  it.each([
    ['Smileys', ['😀', '😃', '😄', '😁', '😆']],
    ['Sports', ['⚽', '🏀', '🏈', '⚾']],
    ['Work', ['💼', '📁', '📂']],
    ['Symbols', ['❤️', '🧡', '💛']],
  ])('%s starts with the stated emoji', (name, first) => {
    const category = EMOJI_CATEGORIES.find((entry) => entry.name === name);
    expect(category?.emojis.slice(0, first.length)).toEqual(first);
  });

  it('lists the special flags first, then the national flags in order', () => {
    const flags = EMOJI_CATEGORIES.at(-1)?.emojis ?? [];
    expect(flags.slice(0, 7)).toEqual(SPECIAL_FLAGS.map((flag) => flag.emoji));
    expect(flags.slice(7).map(getFlagCode)).toEqual([...FLAG_CODES]);
    expect(FLAG_CODES.join(' ')).toBe(
      'us gb ca au de fr it es jp kr cn in br mx ru za nl se no dk fi pl ch at be pt gr tr il sa ae eg ng ke ar cl co pe ve uy th vn ph id my sg nz pk bd ie is ua cz hu ro hr sk bg rs lt lv ee si',
    );
  });

  it('has 213 keyword rows; exactly seven name emoji no category shows', () => {
    expect(EMOJI_KEYWORDS).toHaveLength(213);
    expect(new Set(EMOJI_KEYWORDS.map(([emoji]) => emoji)).size).toBe(213);
    const shown = new Set(EMOJI_CATEGORIES.flatMap(({ emojis }) => emojis));
    const searchOnly = EMOJI_KEYWORDS.map(([emoji]) => emoji).filter((emoji) => !shown.has(emoji));
    expect(searchOnly.sort()).toEqual(['🏆', '🥇', '🔥', '💧', '📚', '📝', '✏️'].sort());
    expect(EMOJI_KEYWORDS[0]).toEqual(['😀', 'grin smile happy face улыбка счастье']);
  });
});

describe('search', () => {
  it.each([
    ['бег', ['running']],
    ['run', ['running', 'run', 'gym', 'fitness', 'stopwatch']],
    [
      'CHECK',
      [
        'clipboard',
        'tasks',
        'stethoscope',
        'check',
        'calendarcheck',
        'checkcircle',
        'checksquare',
        'checkcircle2',
      ],
    ],
    ['zzz-nothing', []],
  ])('icons for %j', (text, keys) => {
    const found = searchIcons(searchQuery(text));
    expect(found.slice(0, keys.length)).toEqual(keys);
    if (keys.length === 0) expect(found).toEqual([]);
    expect(new Set(found).size).toBe(found.length);
  });

  it('keeps blanks around the text as part of the query', () => {
    expect(searchIcons(searchQuery('coffee'))).toContain('coffee');
    expect(searchIcons(searchQuery(' coffee'))).not.toContain('coffee');
  });

  it.each([
    ['улыбка', '😀'],
    ['trophy', '🏆'],
    ['😀', '😀'],
  ])('emoji for %j start with %s', (text, first) => {
    expect(searchEmojis(searchQuery(text))[0]).toBe(first);
  });
});
