import { useLayoutEffect, useState } from 'react';

import { measureGrid, type GridMeasure } from './grid-layout';

export interface GridMeasurement extends GridMeasure {
  /** The window's inner height when the grid was measured. */
  innerHeight: number;
}

function same(a: GridMeasurement | null, b: GridMeasurement): boolean {
  return (
    a !== null &&
    a.columns === b.columns &&
    a.tileSize === b.tileSize &&
    a.innerHeight === b.innerHeight
  );
}

/**
 * Column count and tile size for the width of `element`, read before the first paint and again
 * after size changes, at most once per animation frame however many changes a frame brings.
 */
export function useGridMeasure(element: HTMLElement | null): GridMeasurement | null {
  const [measurement, setMeasurement] = useState<GridMeasurement | null>(null);

  useLayoutEffect(() => {
    if (!element) return;
    let frame: number | null = null;
    const read = () => {
      frame = null;
      const next = { ...measureGrid(element.clientWidth), innerHeight: window.innerHeight };
      setMeasurement((previous) => (same(previous, next) ? previous : next));
    };
    const schedule = () => {
      if (frame === null) frame = requestAnimationFrame(read);
    };
    read();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(schedule);
    observer?.observe(element);
    if (!observer) window.addEventListener('resize', schedule);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', schedule);
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [element]);

  return measurement;
}
