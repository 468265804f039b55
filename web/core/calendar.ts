/**
 * Shared calendar rules: every screen shows dates in the device's zone and language, cuts days
 * at local midnight and starts weeks on the day the device's locale prefers.
 */
import { endOfWeek, formatISO, isValid, parseISO, startOfWeek } from 'date-fns';

import type { DayKey } from './records';

/** Anything that names an instant. */
export type DateInput = Date | string | number;

/** 0 is Sunday, 6 is Saturday. */
export type WeekDay = 0 | 1 | 2 | 3 | 4 | 5 | 6;

const MONDAY: WeekDay = 1;

/** Zone names that all mean UTC. */
export const UTC_ZONE_NAMES: ReadonlySet<string> = new Set([
  'UTC',
  'GMT',
  'Etc/GMT',
  'Etc/UTC',
  'Etc/GMT+0',
  'Etc/GMT-0',
  'Etc/GMT0',
]);

let checkedLocale: { raw: string; locale: string | undefined } | null = null;

/**
 * The webview's language setting as a tag the formatters accept, or undefined for the platform
 * default. Some desktops hand the webview their POSIX locale ("C", "de_DE.UTF-8"), which every
 * formatter would refuse with an exception and take the screen down with it.
 */
export function formattingLocale(): string | undefined {
  if (typeof navigator === 'undefined') return undefined;
  const raw = navigator.language || '';
  if (checkedLocale?.raw === raw) return checkedLocale.locale;
  const tag = raw.split(/[.@]/)[0]?.replace(/_/g, '-') ?? '';
  let locale: string | undefined;
  try {
    locale = tag && tag !== 'C' && tag !== 'POSIX' ? Intl.getCanonicalLocales(tag)[0] : undefined;
  } catch {
    locale = undefined;
  }
  checkedLocale = { raw, locale };
  return locale;
}

function toDate(value: DateInput): Date {
  return value instanceof Date ? value : new Date(value);
}

// Building a formatter costs a hundred times more than using one: a list of a few hundred
// entries spent most of its first draw building them. Each kind keeps the one it built while
// the language stays and for a minute at most, since a formatter keeps the zone the system had
// when it was built, and the zone may change under a running app.
const FORMATTER_LIFETIME_MS = 60_000;

function formatWith(options: Intl.DateTimeFormatOptions): (value: DateInput) => string {
  let kept: { locale: string | undefined; until: number; formatter: Intl.DateTimeFormat } | null =
    null;
  return (value) => {
    const date = toDate(value);
    // An unreadable instant shows as nothing rather than taking the screen down.
    if (!isValid(date)) return '';
    const locale = formattingLocale();
    const now = Date.now();
    if (!kept || kept.locale !== locale || now >= kept.until) {
      kept = {
        locale,
        until: now + FORMATTER_LIFETIME_MS,
        formatter: new Intl.DateTimeFormat(locale, options),
      };
    }
    return kept.formatter.format(date);
  };
}

export const formatTime = formatWith({ hour: 'numeric', minute: '2-digit' });
export const formatTimeWithSeconds = formatWith({
  hour: 'numeric',
  minute: '2-digit',
  second: '2-digit',
});
export const formatLongDate = formatWith({ year: 'numeric', month: 'long', day: 'numeric' });
export const formatWeekdayLong = formatWith({ weekday: 'long' });
export const formatWeekdayShort = formatWith({ weekday: 'short' });
export const formatMonthYear = formatWith({ year: 'numeric', month: 'long' });
export const formatMonthLong = formatWith({ month: 'long' });
export const formatMonthShort = formatWith({ month: 'short' });
export const formatMonthDay = formatWith({ month: 'short', day: 'numeric' });
export const formatWeekdayMonthDay = formatWith({
  weekday: 'short',
  month: 'short',
  day: 'numeric',
});
export const formatWeekdayDay = formatWith({ weekday: 'short', day: 'numeric' });
export const formatYear = formatWith({ year: 'numeric' });

/** "Mar 3 – 9" style range; two month-day dates joined by " – " where range formatting fails. */
export function formatDateRange(start: DateInput, end: DateInput): string {
  try {
    const formatter = new Intl.DateTimeFormat(formattingLocale(), {
      month: 'short',
      day: 'numeric',
    });
    return formatter.formatRange(toDate(start), toDate(end));
  } catch {
    return `${formatMonthDay(start)} – ${formatMonthDay(end)}`;
  }
}

interface WeekInfo {
  firstDay?: unknown;
}

interface LocaleWithWeekInfo {
  getWeekInfo?: () => WeekInfo | undefined;
  weekInfo?: WeekInfo;
}

/** The first day of the week of the formatting locale; Monday when the platform cannot say. */
export function getWeekStartDay(): WeekDay {
  const tag = formattingLocale();
  // A language the platform cannot read ("C" and the like) says nothing about weeks.
  if (tag === undefined && typeof navigator !== 'undefined' && navigator.language) return MONDAY;
  try {
    const locale = new Intl.Locale(tag ?? 'en') as unknown as LocaleWithWeekInfo;
    const info = typeof locale.getWeekInfo === 'function' ? locale.getWeekInfo() : locale.weekInfo;
    const firstDay = info?.firstDay;
    if (typeof firstDay !== 'number' || !Number.isInteger(firstDay)) return MONDAY;
    // The platform counts 1 (Monday) to 7 (Sunday).
    return (firstDay % 7) as WeekDay;
  } catch {
    return MONDAY;
  }
}

/** The local calendar date of an instant as "yyyy-MM-dd". */
export function toDayKey(value: DateInput): DayKey {
  // The ISO date forms rather than the pattern formatter and parser: those two carry every
  // token of the pattern language into the first load of every screen.
  return formatISO(toDate(value), { representation: 'date' });
}

export function todayKey(now: DateInput = Date.now()): DayKey {
  return toDayKey(now);
}

/** Local midnight of a day key; an invalid date when the key is not a real date. */
export function parseDayKey(key: DayKey): Date {
  const parts = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(key);
  if (!parts) return new Date(Number.NaN);
  // A date-only ISO form is read as local midnight, and a day past the month's end is invalid.
  const [, year, month, day] = parts;
  return parseISO(`${year}-${month?.padStart(2, '0')}-${day?.padStart(2, '0')}`);
}

export function isDayKey(key: string): boolean {
  return /^\d{4}-\d{2}-\d{2}$/.test(key) && isValid(parseDayKey(key));
}

/** Local start of the week containing `value`, by the locale's first day. */
export function startOfLocaleWeek(value: DateInput): Date {
  return startOfWeek(toDate(value), { weekStartsOn: getWeekStartDay() });
}

/** Last moment of the week containing `value`, by the locale's first day. */
export function endOfLocaleWeek(value: DateInput): Date {
  return endOfWeek(toDate(value), { weekStartsOn: getWeekStartDay() });
}

/** The "shortOffset" name of a zone right now ("GMT+3"); throws for an unknown zone. */
function shortOffset(zone: string, locale: string | undefined, now: Date): string {
  const parts = new Intl.DateTimeFormat(locale, {
    timeZone: zone,
    timeZoneName: 'shortOffset',
  }).formatToParts(now);
  return parts.find((part) => part.type === 'timeZoneName')?.value ?? '';
}

/** "New York (GMT-5)": the zone's last segment, readable, with its current offset. */
export function formatZoneLabel(zone: string, now: Date = new Date()): string {
  const segment = zone.split('/').pop();
  const place = (segment || zone).replace(/_/g, ' ');
  let offset = '';
  try {
    offset = shortOffset(zone, formattingLocale(), now);
  } catch {
    offset = '';
  }
  return `${place} (${offset})`;
}

/** Whether two zone names keep the same clock right now. */
export function sameZoneOffset(a: string, b: string, now: Date = new Date()): boolean {
  if (a === b) return true;
  if (UTC_ZONE_NAMES.has(a) && UTC_ZONE_NAMES.has(b)) return true;
  try {
    return shortOffset(a, 'en-US', now) === shortOffset(b, 'en-US', now);
  } catch {
    return false;
  }
}

/** The device's IANA zone name. */
export function deviceTimeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone;
}

/**
 * A zone name the service accepts: a bare offset such as "+03:00" (which some platforms report
 * instead of a named zone) becomes "UTC".
 */
export function namedZoneOrUtc(zone: string): string {
  return /^[+-]\d/.test(zone) ? 'UTC' : zone;
}
