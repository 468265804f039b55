import { describe, expect, it } from 'vitest';

import { sliceAtPoint } from './distribution-card';

/** A point `distance` from the centre at `degrees` counter-clockwise from three o'clock. */
function at(degrees: number, distance = 50): [number, number] {
  const radians = (degrees * Math.PI) / 180;
  return [Math.cos(radians) * distance, -Math.sin(radians) * distance];
}

describe('sliceAtPoint', () => {
  // Three slices: 0-90, 90-270 and 270-360 degrees.
  const values = [1, 2, 1];
  it.each([
    { name: 'just above three o’clock', point: at(1), picked: 0 },
    { name: 'twelve o’clock, the first slice’s end', point: at(90), picked: 0 },
    { name: 'nine o’clock', point: at(180), picked: 1 },
    { name: 'half past four', point: at(300), picked: 2 },
    { name: 'just below three o’clock', point: at(359), picked: 2 },
    { name: 'beyond the reach', point: at(180, 121), picked: null },
    { name: 'at the reach', point: at(180, 120), picked: 1 },
  ])('$name picks $picked', ({ point, picked }) => {
    expect(sliceAtPoint(values, point[0], point[1])).toBe(picked);
  });

  it.each([
    { name: 'no slices', values: [] },
    { name: 'only empty slices', values: [0, 0] },
  ])('$name pick nothing', ({ values: none }) => {
    expect(sliceAtPoint(none, 10, 10)).toBeNull();
  });
});
