import { afterEach, describe, expect, it, vi } from 'vitest';

import {
  formattingLocale,
  endOfLocaleWeek,
  formatDateRange,
  formatLongDate,
  formatMonthDay,
  formatMonthLong,
  formatMonthShort,
  formatMonthYear,
  formatTime,
  formatTimeWithSeconds,
  formatWeekdayDay,
  formatWeekdayLong,
  formatWeekdayMonthDay,
  formatWeekdayShort,
  formatYear,
  formatZoneLabel,
  getWeekStartDay,
  isDayKey,
  namedZoneOrUtc,
  parseDayKey,
  sameZoneOffset,
  startOfLocaleWeek,
  toDayKey,
  type DateInput,
} from './calendar';

// The unit suite runs in Europe/Berlin (see vite.config.ts): 13:05:09 UTC is 14:05:09 local on
// Monday 10 March 2025.
const MONDAY_AFTERNOON = '2025-03-10T13:05:09.000Z';
const SEASONS = {
  winter: new Date('2025-01-15T12:00:00Z'),
  summer: new Date('2025-07-15T12:00:00Z'),
};

const FORMATTERS: Record<string, (value: DateInput) => string> = {
  formatTime,
  formatTimeWithSeconds,
  formatLongDate,
  formatWeekdayLong,
  formatWeekdayShort,
  formatMonthYear,
  formatMonthLong,
  formatMonthShort,
  formatMonthDay,
  formatWeekdayMonthDay,
  formatWeekdayDay,
  formatYear,
};

function useLocale(language: string): void {
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(language);
}

/** ICU puts narrow and thin no-break spaces into some patterns; compare them as spaces. */
function plain(text: string): string {
  return text.replace(/[\u202f\u2009\u00a0]/g, ' ');
}

afterEach(() => {
  vi.restoreAllMocks();
});

it('runs in the pinned zone', () => {
  expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe('Europe/Berlin');
});

describe('the webview language as a formatting locale', () => {
  it.each([
    ['en-US', 'en-US'],
    ['de_DE.UTF-8', 'de-DE'],
    ['sr_RS@latin', 'sr-RS'],
    ['C', undefined],
    ['POSIX', undefined],
    ['C.UTF-8', undefined],
    ['', undefined],
    ['not a tag!', undefined],
  ])('%j gives %j', (language, locale) => {
    useLocale(language);
    expect(formattingLocale()).toBe(locale);
  });

  it.each(['C', 'de_DE.UTF-8', 'x!'])('formatters keep working with %j', (language) => {
    useLocale(language);
    expect(formatTime(MONDAY_AFTERNOON)).toMatch(/\d{1,2}:05/);
    expect(formatLongDate(MONDAY_AFTERNOON)).toMatch(/2025/);
  });
});

describe('locale formatters', () => {
  it.each<[string, string, string]>([
    ['formatTime', 'en-US', '2:05 PM'],
    ['formatTime', 'de-DE', '14:05'],
    ['formatTimeWithSeconds', 'en-GB', '14:05:09'],
    ['formatLongDate', 'en-US', 'March 10, 2025'],
    ['formatLongDate', 'de-DE', '10. März 2025'],
    ['formatWeekdayLong', 'en-US', 'Monday'],
    ['formatWeekdayShort', 'en-US', 'Mon'],
    ['formatMonthYear', 'en-US', 'March 2025'],
    ['formatMonthLong', 'fr-FR', 'mars'],
    ['formatMonthShort', 'en-US', 'Mar'],
    ['formatMonthDay', 'en-US', 'Mar 10'],
    ['formatWeekdayMonthDay', 'en-US', 'Mon, Mar 10'],
    ['formatWeekdayDay', 'en-US', '10 Mon'],
    ['formatYear', 'en-US', '2025'],
  ])('%s in %s', (name, locale, expected) => {
    useLocale(locale);
    expect(plain(FORMATTERS[name]?.(MONDAY_AFTERNOON) ?? '?')).toBe(expected);
  });

  it('formats in local time: 23:30 UTC on the 9th is already the 10th in Berlin', () => {
    useLocale('en-US');
    const lateEvening = new Date('2025-03-09T23:30:00Z');
    expect(formatMonthDay(lateEvening)).toBe('Mar 10');
    expect(formatTime(lateEvening.getTime())).toMatch(/^12:30/);
  });

  it('shows nothing for an unreadable instant instead of throwing', () => {
    expect(formatTime('not a date')).toBe('');
    expect(formatDateRange('nope', MONDAY_AFTERNOON)).toBe(
      ` – ${formatMonthDay(MONDAY_AFTERNOON)}`,
    );
  });
});

describe('formatDateRange', () => {
  it.each([
    ['in one month', '2025-03-03T10:00:00Z', '2025-03-09T10:00:00Z', 'Mar 3 – 9'],
    ['across months', '2025-03-30T10:00:00Z', '2025-04-05T10:00:00Z', 'Mar 30 – Apr 5'],
  ])('uses range formatting %s', (_case, start, end, expected) => {
    useLocale('en-US');
    expect(plain(formatDateRange(start, end))).toBe(expected);
  });

  it('falls back to two month-day dates where range formatting fails', () => {
    useLocale('en-US');
    vi.spyOn(Intl.DateTimeFormat.prototype, 'formatRange').mockImplementation(() => {
      throw new RangeError('unsupported');
    });
    expect(formatDateRange('2025-03-03T10:00:00Z', '2025-03-09T10:00:00Z')).toBe('Mar 3 – Mar 9');
  });
});

describe('getWeekStartDay', () => {
  it.each([
    ['en-US', 0],
    ['de-DE', 1],
    ['en-GB', 1],
    ['ar-EG', 6],
  ])('%s starts the week on %i', (locale, expected) => {
    useLocale(locale);
    expect(getWeekStartDay()).toBe(expected);
  });

  it('prefers the method form over the property form', () => {
    useLocale('de-DE');
    Object.defineProperty(Intl.Locale.prototype, 'getWeekInfo', {
      configurable: true,
      value: () => ({ firstDay: 7 }),
    });
    try {
      expect(getWeekStartDay()).toBe(0);
    } finally {
      Reflect.deleteProperty(Intl.Locale.prototype, 'getWeekInfo');
    }
  });

  it.each<[string, () => void]>([
    [
      'the platform has no week information',
      () => {
        useLocale('en-US');
        vi.spyOn(Intl.Locale.prototype, 'weekInfo', 'get').mockReturnValue(undefined as never);
      },
    ],
    ['the locale cannot be read', () => useLocale('not a locale!')],
    [
      'the week information is malformed',
      () => {
        useLocale('en-US');
        vi.spyOn(Intl.Locale.prototype, 'weekInfo', 'get').mockReturnValue({
          firstDay: 'Sunday',
        } as never);
      },
    ],
  ])('answers Monday when %s', (_case, arrange) => {
    arrange();
    expect(getWeekStartDay()).toBe(1);
  });

  it('drives the week bounds', () => {
    useLocale('en-US');
    expect(toDayKey(startOfLocaleWeek(MONDAY_AFTERNOON))).toBe('2025-03-09');
    expect(toDayKey(endOfLocaleWeek(MONDAY_AFTERNOON))).toBe('2025-03-15');
    useLocale('de-DE');
    expect(toDayKey(startOfLocaleWeek(MONDAY_AFTERNOON))).toBe('2025-03-10');
    expect(endOfLocaleWeek(MONDAY_AFTERNOON)).toEqual(new Date(2025, 2, 16, 23, 59, 59, 999));
  });
});

describe('day keys', () => {
  it.each([
    ['the local date, not the UTC one', '2025-03-09T23:30:00Z', '2025-03-10'],
    ['the night the clocks go forward', '2025-03-30T01:30:00Z', '2025-03-30'],
    ['the night the clocks go back', '2025-10-25T22:30:00Z', '2025-10-26'],
    ['the last moment of a year', '2025-12-31T22:59:59.999Z', '2025-12-31'],
  ])('%s', (_case, instant, expected) => {
    expect(toDayKey(instant)).toBe(expected);
  });

  it('reads a day key back as local midnight and rejects what is not a date', () => {
    expect(parseDayKey('2025-03-30')).toEqual(new Date(2025, 2, 30));
    expect(isDayKey('2025-02-28')).toBe(true);
    expect(isDayKey('2025-02-30')).toBe(false);
    expect(isDayKey('2025-3-1')).toBe(false);
  });

  it.each([
    ['a leap day', '2024-02-29', new Date(2024, 1, 29)],
    ['the day the clocks go forward', '2025-03-30', new Date(2025, 2, 30)],
    ['a month and day without their zeros', '2025-3-1', new Date(2025, 2, 1)],
    ['a leap day in a common year', '2025-02-29', null],
    ['a thirteenth month', '2025-13-01', null],
    ['a day zero', '2025-01-00', null],
    ['a key with a time', '2025-03-01T10:00', null],
    ['words', 'yesterday', null],
    ['nothing', '', null],
  ])('reads %s as a day key', (_case, key, expected) => {
    const parsed = parseDayKey(key);
    if (expected === null) expect(Number.isNaN(parsed.getTime())).toBe(true);
    else expect(parsed).toEqual(expected);
  });
});

describe('time zones', () => {
  it.each([
    ['America/New_York', 'en-US', 'winter', 'New York (GMT-5)'],
    ['America/Argentina/Buenos_Aires', 'en-US', 'winter', 'Buenos Aires (GMT-3)'],
    ['Europe/Berlin', 'de-DE', 'summer', 'Berlin (GMT+2)'],
    ['Nowhere/Atlantis', 'en-US', 'winter', 'Atlantis ()'],
  ] as const)('labels %s in %s in %s', (zone, locale, season, expected) => {
    useLocale(locale);
    expect(formatZoneLabel(zone, SEASONS[season])).toBe(expected);
  });

  it.each([
    ['Europe/Kiev', 'Europe/Kyiv', 'summer', true],
    ['UTC', 'Etc/GMT0', 'summer', true],
    ['GMT', 'Etc/UTC', 'summer', true],
    ['UTC', 'Europe/London', 'winter', true],
    ['UTC', 'Europe/London', 'summer', false],
    ['Europe/Berlin', 'Europe/Paris', 'summer', true],
    ['America/New_York', 'America/Chicago', 'winter', false],
    ['Europe/Berlin', 'Nowhere/Atlantis', 'winter', false],
    ['Nowhere/Atlantis', 'Nowhere/Atlantis', 'winter', true],
  ] as const)('%s and %s in %s: %s', (a, b, season, expected) => {
    expect(sameZoneOffset(a, b, SEASONS[season])).toBe(expected);
  });

  it.each([
    ['+03:00', 'UTC'],
    ['-5', 'UTC'],
    ['Europe/Berlin', 'Europe/Berlin'],
    ['UTC', 'UTC'],
    ['+Area', '+Area'],
  ])('sends %s as %s at sign-in', (zone, expected) => {
    expect(namedZoneOrUtc(zone)).toBe(expected);
  });
});
