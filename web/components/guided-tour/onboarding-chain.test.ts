import { describe, expect, it } from 'vitest';

import {
  firstTourAddress,
  nextMove,
  offsetOf,
  previousAddress,
  skipAddress,
  tourLength,
} from './onboarding-chain';

const T = 'tour=onboarding';

describe('the onboarding tour chain', () => {
  it('counts 10 steps with areas and 8 without, entering on the first screen', () => {
    expect(tourLength(true)).toBe(10);
    expect(tourLength(false)).toBe(8);
    expect(firstTourAddress(true)).toBe(`/settings/areas?${T}&offset=0&total=10`);
    expect(firstTourAddress(false)).toBe(`/settings/activities?${T}&offset=0&total=8`);
  });

  // For each screen: the counter its first step shows, and where "Continue" past its last step,
  // "Back" from its first step and "Skip tour" go.
  it.each([
    {
      path: '/settings/areas',
      areas: true,
      counter: '1 / 10',
      next: { kind: 'screen', address: `/settings/activities?${T}&offset=2&total=10` },
      back: null,
      skip: '/track',
    },
    {
      path: '/settings/activities',
      areas: true,
      counter: '3 / 10',
      next: { kind: 'screen', address: `/track?${T}&offset=5&total=10` },
      back: `/settings/areas?${T}&offset=0&total=10&startFromEnd=1`,
      skip: '/track',
    },
    {
      path: '/settings/activities',
      areas: false,
      counter: '1 / 8',
      next: { kind: 'screen', address: `/track?${T}&offset=3&total=8` },
      back: null,
      skip: '/track',
    },
    {
      path: '/track',
      areas: true,
      counter: '6 / 10',
      next: { kind: 'screen', address: `/history?${T}&offset=7&total=10` },
      back: `/settings/activities?${T}&offset=2&total=10&startFromEnd=1`,
      skip: '/track',
    },
    {
      path: '/track',
      areas: false,
      counter: '4 / 8',
      next: { kind: 'screen', address: `/history?${T}&offset=5&total=8` },
      back: `/settings/activities?${T}&offset=0&total=8&startFromEnd=1`,
      skip: '/track',
    },
    {
      path: '/history',
      areas: true,
      counter: '8 / 10',
      next: { kind: 'screen', address: `/statistics?${T}&offset=9&total=10` },
      back: `/track?${T}&offset=5&total=10&startFromEnd=1`,
      skip: '/track',
    },
    {
      path: '/history',
      areas: false,
      counter: '6 / 8',
      next: { kind: 'screen', address: `/statistics?${T}&offset=7&total=8` },
      back: `/track?${T}&offset=3&total=8&startFromEnd=1`,
      skip: '/track',
    },
    {
      path: '/statistics',
      areas: true,
      counter: '10 / 10',
      next: { kind: 'complete', address: `/profile?${T}` },
      back: `/history?${T}&offset=7&total=10&startFromEnd=1`,
      skip: `/profile?${T}`,
    },
    {
      path: '/statistics',
      areas: false,
      counter: '8 / 8',
      next: { kind: 'complete', address: `/profile?${T}` },
      back: `/history?${T}&offset=5&total=8&startFromEnd=1`,
      skip: `/profile?${T}`,
    },
  ])('$path (areas: $areas) reads $counter', ({ path, areas, counter, next, back, skip }) => {
    const total = tourLength(areas);
    const offset = offsetOf(path, areas);
    expect(`${offset + 1} / ${total}`).toBe(counter);
    expect(nextMove(path, offset, total, areas)).toEqual(next);
    expect(previousAddress(path, offset, total, areas)).toBe(back);
    expect(skipAddress(path)).toBe(skip);
  });

  it('keeps an unknown total empty as it came', () => {
    expect(nextMove('/track', 5, undefined, true)).toEqual({
      kind: 'screen',
      address: `/history?${T}&offset=7&total=`,
    });
  });

  it('never writes a negative offset going back', () => {
    expect(previousAddress('/track', 1, 10, true)).toBe(
      `/settings/activities?${T}&offset=0&total=10&startFromEnd=1`,
    );
  });
});
