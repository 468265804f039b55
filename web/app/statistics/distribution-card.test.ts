import { describe, expect, it } from 'vitest';

import type { StatisticsItem } from '@/core/records';

import { pieSlices, sectorPath, sliceAngles, sliceAtPoint } from './distribution-card';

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

describe('pieSlices', () => {
  const item = (id: number, minutes: number, colors: string[]): StatisticsItem => ({
    id,
    name: `Item ${id}`,
    color: colors[0] ?? '',
    gradient_colors: colors.length > 1 ? colors : undefined,
    minutes,
    percentage: 0,
  });

  it('keeps the answer order, leaves out items without time, and shares one gradient per colour list', () => {
    const { slices, gradients } = pieSlices(
      [
        item(1, 30, ['#ff0000', '#00ff00']),
        item(2, 0, ['#0000ff', '#ffffff']),
        item(3, 20, ['#123456']),
        item(4, 10, ['#ff0000', '#00ff00']),
        item(5, 5, ['#00ff00', '#ff0000']),
      ],
      'pie',
    );
    expect(slices.map((slice) => [slice.item.id, slice.value, slice.fill])).toEqual([
      [1, 30, 'url(#pie-0)'],
      [3, 20, '#123456'],
      [4, 10, 'url(#pie-0)'],
      // The same colours the other way round are another gradient.
      [5, 5, 'url(#pie-1)'],
    ]);
    expect(gradients).toEqual([
      { id: 'pie-0', colors: ['#ff0000', '#00ff00'] },
      { id: 'pie-1', colors: ['#00ff00', '#ff0000'] },
    ]);
  });
});

describe('sliceAngles', () => {
  it.each([
    {
      name: 'shares of the circle, counter-clockwise from three o’clock',
      values: [1, 2, 1],
      angles: [
        { start: 0, end: 90 },
        { start: 90, end: 270 },
        { start: 270, end: 360 },
      ],
    },
    { name: 'one item, the whole circle', values: [5], angles: [{ start: 0, end: 360 }] },
    {
      name: 'nothing tracked, no angle',
      values: [0, 0],
      angles: [
        { start: 0, end: 0 },
        { start: 0, end: 0 },
      ],
    },
    { name: 'no items', values: [], angles: [] },
  ])('$name', ({ values, angles }) => {
    expect(sliceAngles(values)).toEqual(angles);
  });
});

describe('sectorPath', () => {
  // Centre (100, 100), radius 50; angles counter-clockwise from three o'clock, y grows downwards.
  it.each([
    {
      name: 'a quarter from three to twelve o’clock',
      start: 0,
      end: 90,
      path: 'M 150,100 A 50,50,0,0,0,100,50 L 100,100 Z',
    },
    {
      name: 'three quarters takes the long way round',
      start: 0,
      end: 270,
      path: 'M 150,100 A 50,50,0,1,0,100,150 L 100,100 Z',
    },
    {
      // Ends that met would draw nothing: the one slice of a single-item period.
      name: 'a full circle stops just short of meeting itself',
      start: 0,
      end: 360,
      path: 'M 150,100 A 50,50,0,1,0,150,100.0009 L 100,100 Z',
    },
  ])('$name', ({ start, end, path }) => {
    expect(sectorPath(100, 100, 50, start, end)).toBe(path);
  });

  it.each([
    { name: 'no width', start: 30, end: 30, radius: 50 },
    { name: 'no radius', start: 0, end: 90, radius: 0 },
  ])('draws nothing for a slice with $name', ({ start, end, radius }) => {
    expect(sectorPath(100, 100, radius, start, end)).toBeNull();
  });
});
