import { describe, expect, it } from 'vitest';

import { MOTION_STEP_MS, MOTION_STEP_OFFSET_MS, stepPhaseMs } from './stepped-motion';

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
