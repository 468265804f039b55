import { describe, expect, it } from 'vitest';

import { isOnboardingTour, readTourParams, tourAddress } from './tour-address';

describe('the onboarding tour address', () => {
  it.each([
    ['tour=onboarding', { offset: 0, total: undefined, startFromEnd: false }],
    ['tour=onboarding&offset=2&total=10', { offset: 2, total: 10, startFromEnd: false }],
    ['offset=5&total=12&startFromEnd=1', { offset: 5, total: 12, startFromEnd: true }],
    ['offset=abc&total=0&startFromEnd=true', { offset: 0, total: undefined, startFromEnd: false }],
    ['offset=-3&total=10', { offset: 0, total: 10, startFromEnd: false }],
    ['offset=4&total=-1', { offset: 4, total: undefined, startFromEnd: false }],
    ['offset=12&total=10', { offset: 0, total: undefined, startFromEnd: false }],
    ['offset=10&total=10&startFromEnd=1', { offset: 0, total: undefined, startFromEnd: true }],
  ])('reads %s', (query, expected) => {
    expect(readTourParams(new URLSearchParams(query))).toEqual(expected);
  });

  it('knows the onboarding tour only by its exact name', () => {
    expect(isOnboardingTour(new URLSearchParams('tour=onboarding'))).toBe(true);
    expect(isOnboardingTour(new URLSearchParams('tour=form'))).toBe(false);
    expect(isOnboardingTour(new URLSearchParams(''))).toBe(false);
  });

  it.each([
    ['/track', 5, 10, false, '/track?tour=onboarding&offset=5&total=10'],
    ['/track', 3, undefined, false, '/track?tour=onboarding&offset=3&total='],
    [
      '/settings/areas',
      0,
      10,
      true,
      '/settings/areas?tour=onboarding&offset=0&total=10&startFromEnd=1',
    ],
  ] as const)('writes %s at offset %d of %s', (path, offset, total, fromEnd, expected) => {
    expect(tourAddress(path, offset, total, fromEnd)).toBe(expected);
  });
});
