import { useCallback, useEffect, useRef, useState } from 'react';

import { isSessionExpiredError } from '@/core/api-client';

/** No more requests than this are in flight for one view. */
export const MAX_IN_FLIGHT = 4;

/**
 * A queue of keyed loads: keys in the order given (the current period first), at most
 * `MAX_IN_FLIGHT` at a time, and a key never queued again while it waits or is in flight, so a
 * burst of live messages reloads each key once.
 */
export class LoadQueue {
  private readonly waiting: string[] = [];
  private readonly inFlight = new Set<string>();
  private stopped = false;

  constructor(
    private readonly load: (key: string) => Promise<unknown>,
    private readonly onFailure: (key: string, error: unknown) => void,
    private readonly limit = MAX_IN_FLIGHT,
  ) {}

  /** Queues the keys that are neither waiting nor in flight; the new order wins for the waiting. */
  request(keys: readonly string[]): void {
    const wanted = keys.filter((key) => !this.inFlight.has(key));
    const rest = this.waiting.filter((key) => !wanted.includes(key));
    this.waiting.length = 0;
    this.waiting.push(...wanted, ...rest);
    this.pump();
  }

  /** Forgets the waiting keys that are no longer wanted (the view moved on). */
  keepOnly(keys: readonly string[]): void {
    const keep = new Set(keys);
    const still = this.waiting.filter((key) => keep.has(key));
    this.waiting.length = 0;
    this.waiting.push(...still);
  }

  get active(): number {
    return this.inFlight.size;
  }

  start(): void {
    this.stopped = false;
  }

  stop(): void {
    this.stopped = true;
    this.waiting.length = 0;
  }

  private pump(): void {
    while (!this.stopped && this.inFlight.size < this.limit && this.waiting.length > 0) {
      const key = this.waiting.shift() as string;
      this.inFlight.add(key);
      this.load(key)
        .catch((error: unknown) => {
          if (!this.stopped) this.onFailure(key, error);
        })
        .finally(() => {
          this.inFlight.delete(key);
          this.pump();
        });
    }
  }
}

/**
 * Loads `keys` (in order) whenever `needs` says a key has no fresh answer. Failed keys are not
 * tried again on their own; `retry` asks once more.
 */
export function useQueuedLoads(
  keys: readonly string[],
  needs: (key: string) => boolean,
  load: (key: string) => Promise<unknown>,
  /** Changes whenever the cache's freshness records change. */
  freshness: unknown,
): { failed: ReadonlySet<string>; retry: () => void } {
  const [failed, setFailed] = useState<ReadonlySet<string>>(new Set());
  const failedRef = useRef(failed);
  failedRef.current = failed;
  const loadRef = useRef(load);
  loadRef.current = load;
  const queue = useRef<LoadQueue | null>(null);
  if (queue.current === null) {
    queue.current = new LoadQueue(
      (key) => loadRef.current(key),
      (key, error) => {
        if (isSessionExpiredError(error)) return;
        console.error('Error fetching time entries:', error);
        setFailed((current) => new Set([...current, key]));
      },
    );
  }
  useEffect(() => {
    queue.current?.start();
    return () => queue.current?.stop();
  }, []);

  const keyText = keys.join(',');
  useEffect(() => {
    const list = keyText === '' ? [] : keyText.split(',');
    queue.current?.keepOnly(list);
    queue.current?.request(list.filter((key) => needs(key) && !failedRef.current.has(key)));
    // `needs` reads the cache, which `freshness` stands for.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [keyText, freshness, failed]);

  const retry = useCallback(() => setFailed(new Set()), []);
  return { failed, retry };
}
