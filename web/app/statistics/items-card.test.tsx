import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FRAME_FALLBACK_MS } from '@/components/ui/after-next-frame';

import { firstRowCount, useProgressiveRows } from './items-card';

const FIRST_ROWS = 20;

const rowsOf = (count: number, from = 0) =>
  Array.from({ length: count }, (_, index) => from + index);

/** Every render's rows, as [first row, rows shown, rows pending]. */
function renders(initial: { rows: number[]; list: string }) {
  const seen: [number | undefined, number, number][] = [];
  const view = renderHook(
    ({ rows, list }) => {
      const result = useProgressiveRows(rows, list, FIRST_ROWS);
      seen.push([result.shown[0], result.shown.length, result.pending]);
      return result;
    },
    { initialProps: initial },
  );
  return { seen, view };
}

describe('firstRowCount', () => {
  it.each([
    { name: 'a window of 900 px', height: 900, rows: 20 },
    { name: 'a window of exactly 10 rows', height: 480, rows: 11 },
    { name: 'a tall window', height: 1600, rows: 35 },
    { name: 'no height known', height: 0, rows: 35 },
    { name: 'a height that is not a number', height: Number.NaN, rows: 35 },
  ])('fills $name with rows', ({ height, rows }) => {
    expect(firstRowCount(height)).toBe(rows);
  });
});

/** Lets the frame that shows the first rows be drawn (or its wait give up). */
const frame = () => act(() => vi.advanceTimersByTime(FRAME_FALLBACK_MS));

describe('useProgressiveRows', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  it('draws a new list’s first rows at once and the rest once they have been shown', () => {
    const { seen } = renders({ rows: rowsOf(FIRST_ROWS + 20), list: 'year 2026' });
    expect(seen[0]).toEqual([0, FIRST_ROWS, 20]);
    // Nothing more before the frame: the rest must not hold it back.
    expect(seen.at(-1)).toEqual([0, FIRST_ROWS, 20]);
    frame();
    expect(seen.at(-1)).toEqual([0, FIRST_ROWS + 20, 0]);
  });

  it('draws a short list whole', () => {
    const { seen } = renders({ rows: rowsOf(3), list: 'day' });
    expect(seen.every(([, shown, pending]) => shown === 3 && pending === 0)).toBe(true);
  });

  it('draws another period’s rows, never the last period’s, and a refresh of the same one whole', () => {
    const { seen, view } = renders({ rows: rowsOf(FIRST_ROWS + 20), list: 'year 2026' });
    frame();
    seen.length = 0;
    // Another period: its own first rows, then all of them.
    view.rerender({ rows: rowsOf(FIRST_ROWS + 30, 1000), list: 'year 2025' });
    expect(seen[0]).toEqual([1000, FIRST_ROWS, 30]);
    frame();
    expect(seen.at(-1)).toEqual([1000, FIRST_ROWS + 30, 0]);
    seen.length = 0;
    // The same period refreshed: every render holds every row.
    view.rerender({ rows: rowsOf(FIRST_ROWS + 31, 2000), list: 'year 2025' });
    expect(seen.length).toBeGreaterThan(0);
    expect(seen.every((entry) => entry[1] === FIRST_ROWS + 31 && entry[2] === 0)).toBe(true);
  });
});
