import { describe, expect, it } from 'vitest';

import {
  equalSplit,
  parsePercentage,
  pointerAngle,
  redistribute,
  ringArcs,
  roundHalfUp,
  splitAtAngle,
} from './area-split';

describe('equal split', () => {
  it.each([
    [1, [100]],
    [2, [50, 50]],
    [3, [34, 33, 33]],
    [6, [17, 17, 17, 17, 16, 16]],
  ])('%d rows', (count, split) => {
    expect(equalSplit(count)).toEqual(split);
  });
});

describe('typing a percentage', () => {
  it.each<[string, number[], number, number, number[]]>([
    ['70 into 50/50', [50, 50], 0, 70, [70, 30]],
    ['50 into 34/33/33', [34, 33, 33], 0, 50, [50, 25, 25]],
    ['the same value changes nothing', [60, 40], 1, 40, [60, 40]],
    ['one row takes what is typed', [100], 0, 70, [70]],
    ['0 becomes 1', [50, 50], 0, 0, [1, 99]],
    ['100 of two rows is capped at 99', [50, 50], 0, 100, [99, 1]],
    ['100 of three rows is capped at 98', [34, 33, 33], 0, 100, [98, 1, 1]],
    ['170 is capped too', [50, 50], 1, 170, [1, 99]],
    ['a smaller share gives to the others', [80, 10, 10], 0, 20, [20, 40, 40]],
    ['the largest other row absorbs rounding', [40, 30, 30], 2, 31, [39, 30, 31]],
  ])('%s', (_name, values, k, typed, expected) => {
    const next = redistribute(values, k, typed);
    expect(next).toEqual(expected);
    expect(next.reduce((sum, value) => sum + value, 0)).toBe(
      values.length === 1 ? expected[0] : 100,
    );
  });

  it('never passes 100 in total nor leaves a row under 1', () => {
    for (const values of [
      [50, 50],
      [34, 33, 33],
      [97, 1, 1, 1],
      [25, 25, 25, 25],
    ]) {
      for (let k = 0; k < values.length; k += 1) {
        for (let typed = -5; typed <= 205; typed += 1) {
          const next = redistribute(values, k, typed);
          expect(next.reduce((sum, value) => sum + value, 0)).toBe(100);
          expect(Math.min(...next)).toBeGreaterThanOrEqual(1);
        }
      }
    }
  });

  it('reads only whole numbers', () => {
    expect(parsePercentage('70')).toBe(70);
    expect(parsePercentage(' 7 ')).toBe(7);
    expect(parsePercentage('')).toBe(0);
    expect(parsePercentage('12.5')).toBeNull();
    expect(parsePercentage('abc')).toBeNull();
    expect(parsePercentage('1e2')).toBeNull();
    expect(parsePercentage('-3')).toBeNull();
  });

  it('clearing the field and typing 70 gives 70, not 170', () => {
    // The field keeps its raw text while focused: "" changes nothing, "7" then "70" apply.
    let values = [50, 50];
    for (const text of ['', '7', '70']) {
      const typed = parsePercentage(text);
      if (text !== '' && typed !== null) values = redistribute(values, 0, typed);
    }
    expect(values).toEqual([70, 30]);
  });
});

describe('the ring', () => {
  it('rounds halves upward', () => {
    expect(roundHalfUp(2.5)).toBe(3);
    expect(roundHalfUp(-2.5)).toBe(-2);
  });

  it('shares 360 degrees less 3 per arc', () => {
    const arcs = ringArcs([50, 50], 3, -88.5);
    expect(arcs[0]).toEqual({ start: -88.5, sweep: 177 });
    expect(arcs[1]).toEqual({ start: 91.5, sweep: 177 });
  });

  it('measures pointer angles clockwise from the top', () => {
    expect(pointerAngle(100, 100, 100, 10)).toBeCloseTo(0);
    expect(pointerAngle(100, 100, 190, 100)).toBeCloseTo(90);
    expect(pointerAngle(100, 100, 100, 190)).toBeCloseTo(180);
    expect(pointerAngle(100, 100, 10, 100)).toBeCloseTo(270);
  });

  it('moves the border between two rows within 1 and their total less 1', () => {
    expect(splitAtAngle([50, 50], 0, 90)).toEqual([25, 75]);
    expect(splitAtAngle([50, 30, 20], 1, 252)).toEqual([50, 20, 30]);
    expect(splitAtAngle([50, 50], 0, 359)).toEqual([99, 1]);
    expect(splitAtAngle([50, 50], 0, 0.5)).toEqual([1, 99]);
  });
});
