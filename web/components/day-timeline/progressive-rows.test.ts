import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { FRAME_FALLBACK_MS } from '@/components/ui/after-next-frame';

import { ROWS_PER_STEP, useProgressiveRows } from './progressive-rows';

function grow(list: string, total: number, first = 10) {
  return renderHook(
    (props: { list: string; total: number }) =>
      useProgressiveRows(props.list, props.total, () => first),
    { initialProps: { list, total } },
  );
}

/** Lets one step run, by its frame or by its fallback. */
const step = () => act(() => vi.advanceTimersByTime(FRAME_FALLBACK_MS));

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('a list drawn in steps', () => {
  it('draws its first rows at once and the rest a step at a time, then all of them', () => {
    const total = 10 + 2 * ROWS_PER_STEP + 5;
    const { result } = grow('day 1', total);
    expect(result.current).toBe(10);
    step();
    expect(result.current).toBe(10 + ROWS_PER_STEP);
    step();
    expect(result.current).toBe(10 + 2 * ROWS_PER_STEP);
    step();
    expect(result.current).toBe(total);
  });

  it('draws a short list whole at once', () => {
    const { result } = grow('day 1', 4);
    expect(result.current).toBe(4);
  });

  it('never draws fewer rows of a complete list when it is refreshed, even a longer one', () => {
    const { result, rerender } = grow('day 1', 30);
    step();
    expect(result.current).toBe(30);
    rerender({ list: 'day 1', total: 500 });
    expect(result.current).toBe(500);
    rerender({ list: 'day 1', total: 20 });
    expect(result.current).toBe(20);
  });

  it('keeps growing a list refreshed while it grows, and starts over for another list', () => {
    const { result, rerender } = grow('day 1', 400);
    step();
    rerender({ list: 'day 1', total: 401 });
    expect(result.current).toBe(10 + ROWS_PER_STEP);
    rerender({ list: 'day 2', total: 400 });
    expect(result.current).toBe(10);
    step();
    expect(result.current).toBe(10 + ROWS_PER_STEP);
  });

  it('leaves no step waiting once unmounted', () => {
    const { unmount } = grow('day 1', 400);
    expect(vi.getTimerCount()).toBeGreaterThan(0);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
