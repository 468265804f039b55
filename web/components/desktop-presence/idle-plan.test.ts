import { afterEach, describe, expect, it, vi } from 'vitest';

import { awayMessage, clockTime } from './idle-plan';

afterEach(() => vi.restoreAllMocks());

describe('the time away message', () => {
  it.each([
    [23 * 60_000, 'You were away for 23 min (from 14:05)'],
    [23 * 60_000 + 29_000, 'You were away for 23 min (from 14:05)'],
    [20_000, 'You were away for 1 min (from 14:05)'],
  ])('after %i ms reads %j', (length, text) => {
    const since = Date.UTC(2026, 2, 1, 14, 5);
    expect(awayMessage({ since, until: since + length }, () => '14:05')).toBe(text);
  });

  it('formats the time even where the desktop reports a language the engine refuses', () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('C');
    expect(clockTime(Date.UTC(2026, 2, 1, 14, 5))).toMatch(/\d{1,2}:05/);
  });
});
