import { useEffect, useState } from 'react';

import { afterNextFrame } from '@/components/ui/after-next-frame';

/** Rows added to a growing list per step, each step drawn after a frame has been shown. */
export const ROWS_PER_STEP = 60;

/**
 * How many of a list's `total` rows to draw. A list just shown (`list` names it) draws `first`
 * rows at once, so the frame that shows its top is not held back by the rows below the fold,
 * then grows by `ROWS_PER_STEP` a frame until every row stands. From then on, the list is drawn
 * whole, however often it is refreshed: a row once drawn never goes away while someone may be
 * looking at or focused in it. Each step is its own short task, so clicks, keys and the clock
 * are answered between them and no step's work is thrown away.
 */
export function useProgressiveRows(list: string, total: number, first: () => number): number {
  const [state, setState] = useState(() => ({ list, count: first() }));
  let { count } = state;
  if (state.list !== list) {
    count = first();
    setState({ list, count });
  }
  const complete = count >= total;

  useEffect(() => {
    if (complete) {
      if (count !== Infinity) setState((s) => (s.list === list ? { list, count: Infinity } : s));
      return;
    }
    return afterNextFrame(() =>
      setState((s) => (s.list === list ? { list, count: s.count + ROWS_PER_STEP } : s)),
    );
  }, [complete, count, list]);

  return complete ? total : count;
}
