import { beforeEach, describe, expect, it } from 'vitest';

import {
  readCooldownEnd,
  remainingSeconds,
  RESEND_COOLDOWN_KEY,
  writeCooldownEnd,
} from './cooldown';

describe('remainingSeconds', () => {
  it.each([
    ['a full minute ahead', 60_000, 60],
    ['40 s ahead', 40_000, 40],
    ['a part second rounds up', 39_001, 40],
    ['one millisecond left', 1, 1],
    ['exactly now', 0, 0],
    ['in the past', -5_000, 0],
    ['far in the future is capped at one cool-down', 3_600_000, 60],
    ['not a number', Number.NaN, 0],
  ])('%s', (_, ahead, seconds) => {
    const now = 1_700_000_000_000;
    expect(remainingSeconds(now + ahead, now)).toBe(seconds);
  });
});

describe('the stored end', () => {
  beforeEach(() => localStorage.clear());

  it('is written as decimal milliseconds and read back', () => {
    writeCooldownEnd(localStorage, 1_700_000_060_000);
    expect(localStorage.getItem(RESEND_COOLDOWN_KEY)).toBe('1700000060000');
    expect(readCooldownEnd(localStorage)).toBe(1_700_000_060_000);
  });

  it.each(['', 'soon', '12.5', '-3', '1e12', '99999999999999999999'])(
    'a stored %j counts as none',
    (text) => {
      localStorage.setItem(RESEND_COOLDOWN_KEY, text);
      expect(readCooldownEnd(localStorage)).toBeNull();
    },
  );
});
