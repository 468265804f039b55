import { useEffect, useState } from 'react';

/**
 * A module that a screen needs only after a click (a menu, a pane), loaded on first use and
 * kept. Unlike `React.lazy`, a part that is already loaded renders in the same pass, so a
 * prefetched menu opens on the first click without a frame of fallback.
 */
export interface LazyPart<T> {
  /** The module if it has arrived, else null. */
  loaded(): T | null;
  /** Starts the fetch once; a failed fetch is tried again on the next call. */
  load(): Promise<T>;
}

export function lazyPart<T>(importer: () => Promise<T>): LazyPart<T> {
  let module: T | null = null;
  let pending: Promise<T> | null = null;
  return {
    loaded: () => module,
    load() {
      pending ??= importer().then(
        (value) => {
          module = value;
          return value;
        },
        (error: unknown) => {
          pending = null;
          throw error;
        },
      );
      return pending;
    },
  };
}

/**
 * The part's module once it is wanted and loaded, else null. A wanted part that fails to load
 * is thrown while rendering, so the frame's error screen says so rather than a dead button.
 */
export function useLazyPart<T>(part: LazyPart<T>, wanted: boolean): T | null {
  const [module, setModule] = useState<T | null>(part.loaded);
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);

  useEffect(() => {
    if (!wanted || module !== null) return;
    let live = true;
    part.load().then(
      (value) => {
        if (live) setModule(() => value);
      },
      (error: unknown) => {
        if (live) setFailure({ error });
      },
    );
    return () => {
      live = false;
    };
  }, [part, wanted, module]);

  if (failure) throw failure.error;
  return module ?? part.loaded();
}

/** How long an idle callback may wait where the browser is never idle enough. */
export const PREFETCH_TIMEOUT_MS = 3_000;

/**
 * Fetches the parts one at a time while the browser is idle after first paint, so they are
 * cached before anyone clicks. Returns a function that cancels what has not started.
 */
export function prefetchWhenIdle(parts: readonly LazyPart<unknown>[]): () => void {
  let cancelled = false;
  let handle: number | null = null;
  const idle =
    typeof window.requestIdleCallback === 'function'
      ? (run: () => void) => window.requestIdleCallback(run, { timeout: PREFETCH_TIMEOUT_MS })
      : (run: () => void) => window.setTimeout(run, 0);
  const cancelIdle =
    typeof window.cancelIdleCallback === 'function'
      ? (id: number) => window.cancelIdleCallback(id)
      : (id: number) => window.clearTimeout(id);

  const next = (index: number) => {
    if (cancelled || index >= parts.length) return;
    handle = idle(() => {
      handle = null;
      if (cancelled) return;
      const part = parts[index];
      if (!part || part.loaded() !== null) return next(index + 1);
      // A failed prefetch is left for the click to try again.
      part.load().then(
        () => next(index + 1),
        () => next(index + 1),
      );
    });
  };
  next(0);
  return () => {
    cancelled = true;
    if (handle !== null) cancelIdle(handle);
  };
}

/** Prefetches the parts once the component has painted. */
export function usePrefetchWhenIdle(parts: readonly LazyPart<unknown>[]): void {
  useEffect(() => prefetchWhenIdle(parts), [parts]);
}
