import { describe, expect, it } from 'vitest';

import {
  alignedStartTime,
  MOTION_STEP_MS,
  MOTION_STEP_OFFSET_MS,
  stepPhaseMs,
} from './stepped-motion';

describe('stepPhaseMs', () => {
  const second = 1_700_000_000_000;
  it.each([
    ['on a step', second + MOTION_STEP_OFFSET_MS, 0],
    ['one step later', second + MOTION_STEP_OFFSET_MS + MOTION_STEP_MS, 0],
    ['just after a step', second + MOTION_STEP_OFFSET_MS + 1, -1],
    ['just before a step', second + MOTION_STEP_OFFSET_MS - 1, -(MOTION_STEP_MS - 1)],
    ['on the second itself', second, -(MOTION_STEP_MS - MOTION_STEP_OFFSET_MS)],
  ])('%s', (_case, now, phase) => {
    expect(stepPhaseMs(now)).toBe(phase);
  });

  it('puts the steps of an animation that starts at any moment on the shared grid', () => {
    for (let now = second; now < second + 1_000; now += 37) {
      // The animation's first step comes MOTION_STEP_MS after its start, minus the phase.
      const firstStep = now + MOTION_STEP_MS + stepPhaseMs(now);
      expect((firstStep - MOTION_STEP_OFFSET_MS) % MOTION_STEP_MS).toBe(0);
    }
  });
});

describe('alignedStartTime', () => {
  // The timeline's zero sits on a whole second, so timeline times on the grid are easy to read.
  const origin = 1_700_000_000_000;
  const onGrid = 5_000 + MOTION_STEP_OFFSET_MS;
  it.each([
    ['started on the grid', { startTime: onGrid, delay: 0 }, null],
    [
      'started with a phase that makes up for a late start',
      { startTime: onGrid + 77, delay: -77 },
      null,
    ],
    ['started a frame and more late', { startTime: onGrid + 77, delay: 0 }, onGrid],
    ['started late, with a delay on the grid', { startTime: onGrid + 77, delay: 500 }, onGrid],
    [
      'started late, with its render-time phase',
      { startTime: onGrid + 124, delay: -119 },
      onGrid + 119,
    ],
    ['a millisecond off, which no frame can show', { startTime: onGrid + 1, delay: 0 }, null],
    ['a millisecond early', { startTime: onGrid - 1, delay: 0 }, null],
    ['not started yet, now late', { startTime: null, delay: 0 }, onGrid + 1_000],
  ])('%s', (_case, animation, expected) => {
    expect(alignedStartTime(animation, onGrid + 1_030, origin)).toBe(expected);
  });

  it('moves any start onto the grid and never later than it was', () => {
    for (let start = 5_000; start < 5_500; start += 7) {
      for (const delay of [0, -119, 250, 1_000]) {
        const aligned = alignedStartTime({ startTime: start, delay }, 9_000, origin) ?? start;
        expect(aligned).toBeLessThanOrEqual(start);
        expect(start - aligned).toBeLessThan(MOTION_STEP_MS);
        const off = (origin + aligned + delay - MOTION_STEP_OFFSET_MS) % MOTION_STEP_MS;
        expect(Math.min(off, MOTION_STEP_MS - off)).toBeLessThanOrEqual(2);
      }
    }
  });
});
