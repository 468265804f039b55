import { loadGlyphSet } from './icon-loader';
import { glyphSetOf, type GlyphSet } from './icon-sets';
import { iconKeyOf } from './icon-values';

/** The glyph sets the icons of `records` are drawn from, each once, in order of first use. */
export function glyphSetsOf(records: readonly { icon?: string | null }[]): GlyphSet[] {
  const sets = new Set<GlyphSet>();
  for (const record of records) {
    const key = iconKeyOf(record.icon);
    const set = key === null ? null : glyphSetOf(key);
    if (set !== null) sets.add(set);
  }
  return [...sets];
}

/**
 * Starts fetching the glyph sets the activities' icons need, before any icon asks: asked for only
 * when a screen's rows first render, a set lands after the frame that shows them, which then holds
 * placeholders, and every row draws again when it arrives.
 */
export function prefetchGlyphSets(records: readonly { icon?: string | null }[]): void {
  for (const set of glyphSetsOf(records)) {
    // A set that cannot be fetched is asked for again by the icons that need it.
    loadGlyphSet(set).catch(() => undefined);
  }
}
