import { describe, expect, it } from 'vitest';

import { glyphSetsOf } from './glyph-prefetch';

describe('glyphSetsOf', () => {
  it.each([
    { name: 'no records', icons: [], sets: [] },
    {
      name: 'one set used twice, then another',
      icons: ['icon:briefcase', 'icon:coding', 'icon:cycling'],
      sets: ['fa6', 'bi'],
    },
    {
      name: 'emoji, flags, empty and unknown keys',
      icons: ['🏃', '🇩🇪', '', null, undefined, 'icon:no-such-glyph', 'briefcase'],
      sets: [],
    },
  ])('$name', ({ icons, sets }) => {
    expect(glyphSetsOf(icons.map((icon) => ({ icon })))).toEqual(sets);
  });
});
