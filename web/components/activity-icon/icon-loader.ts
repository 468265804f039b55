import { useEffect, useSyncExternalStore } from 'react';
import type { IconType } from 'react-icons';

import { type GlyphSet, glyphSetOf } from './icon-sets';

type Glyphs = Readonly<Record<string, IconType>>;

// Each set is its own chunk: a screen fetches only the sets its activities use, and never
// before its names and times are on screen.
const LOADERS: Record<GlyphSet, () => Promise<{ GLYPHS: Glyphs }>> = {
  ai: () => import('./glyphs-ai'),
  bi: () => import('./glyphs-bi'),
  fa6: () => import('./glyphs-fa6'),
  gi: () => import('./glyphs-gi'),
  md: () => import('./glyphs-md'),
};

const loaded = new Map<GlyphSet, Glyphs>();
const pending = new Map<GlyphSet, Promise<void>>();
const listeners = new Set<() => void>();

function notify(): void {
  for (const listener of [...listeners]) listener();
}

/** Records a set's glyphs as available (the full registry provides every set at once). */
export function provideGlyphSet(set: GlyphSet, glyphs: Glyphs): void {
  if (loaded.get(set) === glyphs) return;
  loaded.set(set, glyphs);
  notify();
}

/**
 * Fetches a set once; callers that ask again while it is on its way share the request. A
 * failed fetch is forgotten, so the next icon that needs the set tries again.
 */
export function loadGlyphSet(set: GlyphSet): Promise<void> {
  if (loaded.has(set)) return Promise.resolve();
  let request = pending.get(set);
  if (!request) {
    request = LOADERS[set]()
      .then((module) => provideGlyphSet(set, module.GLYPHS))
      .finally(() => pending.delete(set));
    pending.set(set, request);
  }
  return request;
}

/**
 * The glyph for a registry key: the component, `null` when no set has the key, or `undefined`
 * while its set is not loaded yet.
 */
export function glyphFor(key: string | null): IconType | null | undefined {
  if (key === null) return null;
  const set = glyphSetOf(key);
  if (set === null) return null;
  const glyphs = loaded.get(set);
  if (!glyphs) return undefined;
  return Object.hasOwn(glyphs, key) ? (glyphs[key] ?? null) : null;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** `glyphFor(key)`, re-rendering once the key's set arrives; starts the fetch when needed. */
export function useGlyph(key: string | null): IconType | null | undefined {
  const glyph = useSyncExternalStore(
    subscribe,
    () => glyphFor(key),
    () => glyphFor(key),
  );
  const set = key === null ? null : glyphSetOf(key);
  const missing = glyph === undefined;
  useEffect(() => {
    if (set !== null && missing) {
      // A set that cannot be fetched leaves the placeholder; the next icon retries.
      loadGlyphSet(set).catch(() => undefined);
    }
  }, [set, missing]);
  return glyph;
}
