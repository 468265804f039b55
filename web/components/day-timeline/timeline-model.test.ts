import { describe, expect, it } from 'vitest';

import type { TimeEntry } from '@/core/records';

import {
  buildItems,
  chunkRows,
  dayBounds,
  dropOutcome,
  firstRowCount,
  handlesOf,
  itemHeight,
  manualEntryRange,
  offsetSeconds,
  planDrag,
  previewInstant,
  rowsHeight,
  splitInstant,
  splitRange,
  splitTickCount,
  toDisplayEntries,
  type DayBounds,
} from './timeline-model';

const DAY = '2025-03-12';
const bounds = dayBounds(DAY) as DayBounds;
/** Local instant on the test day, "HH:MM[:SS]". */
const at = (time: string, day = DAY) => new Date(`${day}T${time}`).getTime();
const iso = (time: string, day = DAY) => new Date(at(time, day)).toISOString();

function must<T>(value: T | null | undefined): T {
  if (value === null || value === undefined) throw new Error('expected a value');
  return value;
}

let nextId = 1;
function entry(start: string, end: string | null, extra: Partial<TimeEntry> = {}): TimeEntry {
  return {
    id: nextId++,
    activity_id: 1,
    start_time: start.includes('T') ? start : iso(start),
    end_time: end === null ? null : end.includes('T') ? end : iso(end),
    is_active: end === null,
    activity_name: 'Work',
    activity_icon: null,
    activity_icon_color: null,
    ...extra,
  };
}

describe('display entries and items', () => {
  it('cuts an entry from yesterday at midnight and has no start handle for it', () => {
    const night = entry(iso('22:30', '2025-03-11'), '01:15');
    const [shown] = toDisplayEntries([night], bounds, at('12:00'));
    expect(shown?.startMs).toBe(bounds.start);
    expect(shown?.endMs).toBe(at('01:15'));
    const handles = handlesOf([must(shown)], 0, bounds);
    expect(handles.bottom).toBe(false);
    expect(handles.top).toBe(true);
  });

  it('cuts at the day end, keeps the running entry first, drops duplicates and bad rows', () => {
    const late = entry('23:00', iso('02:00', '2025-03-13'));
    const running = entry('08:00', null);
    const early = entry('09:00', '10:00');
    const broken = entry('10:00', '10:00', { start_time: 'not a time' });
    const backwards = entry('11:00', '10:30');
    const now = at('12:00');
    const shown = toDisplayEntries([early, late, running, early, broken, backwards], bounds, now);
    expect(shown.map((item) => item.id)).toEqual([running.id, late.id, backwards.id, early.id]);
    expect(shown[1]?.endMs).toBe(bounds.end);
    expect(shown[0]?.endMs).toBe(now);
    expect(shown[2]?.endMs).toBe(shown[2]?.startMs);
  });

  it('puts gaps and seams between consecutive entries, nothing where they overlap', () => {
    const a = entry('08:00', '09:00');
    const b = entry('09:00', '10:00');
    const c = entry('10:30', '11:00');
    const d = entry('10:45', '11:30');
    const items = buildItems(toDisplayEntries([a, b, c, d], bounds, at('12:00')));
    expect(items.map((item) => item.id)).toEqual([
      `entry-${d.id}`,
      `entry-${c.id}`,
      `gap-${b.id}-${c.id}`,
      `entry-${b.id}`,
      `shared-${a.id}-${b.id}`,
      `entry-${a.id}`,
    ]);
    const gap = items[2];
    expect(gap?.kind === 'gap' && gap.minutes).toBe(30);
  });

  it('keeps a gap of length 0 only while a drag is closing it', () => {
    const a = entry('08:00', '09:00');
    const b = entry('09:00', '10:00');
    const shown = toDisplayEntries([a, b], bounds, at('12:00'));
    expect(buildItems(shown, `gap-${a.id}-${b.id}`)[1]?.kind).toBe('gap');
    expect(buildItems(shown)[1]?.kind).toBe('seam');
  });

  it.each([
    [0, 90],
    [30 * 60_000, 90],
    [31 * 60_000, 90],
    [60 * 60_000, 120],
    [150 * 60_000, 300],
  ])('an item of %i ms is %i px high', (ms, px) => {
    expect(itemHeight(ms)).toBe(px);
  });
});

// A day's first rows are drawn at once and the rest stand behind a filler of their height: the
// cut must never part an entry from the seam or gap below it, and the filler must be exact.
describe('the rows drawn first', () => {
  const a = entry('08:00', '09:00');
  const b = entry('09:00', '10:00');
  const c = entry('10:30', '11:00');
  const d = entry('10:45', '11:30');
  // d 90 px, c 90 px (overlapping d: nothing between), gap 90 + 8 px, b 120 px, seam 0, a 120 px.
  const items = buildItems(toDisplayEntries([a, b, c, d], bounds, at('12:00')));

  it.each([
    ['one pixel: the top entry, with nothing between it and the next', 1, 1],
    ['past the first entry: the second one and the gap below it', 100, 3],
    ['into a gap: on to the next entry and its seam', 200, 5],
    ['more than the day: everything', 10_000, 6],
  ])('%s', (_case, px, count) => {
    expect(firstRowCount(items, px)).toBe(count);
  });

  it('draws nothing for an empty day', () => {
    expect(firstRowCount([], 900)).toBe(0);
  });

  it('gives the filler the height the rows take, margins and a held-open gap included', () => {
    expect(rowsHeight(items)).toBe(90 + 90 + 98 + 120 + 0 + 120);
    expect(rowsHeight(items.slice(3))).toBe(240);
    const closing = items[2]?.id;
    expect(rowsHeight(items.slice(2, 3), closing)).toBe(40 + 8);
  });
});

describe('blocks of rows', () => {
  /** `count` entries of ten minutes from 08:00, every third followed by a gap. */
  function entries(count: number, running = false): TimeEntry[] {
    const list: TimeEntry[] = [];
    let minute = 8 * 60;
    for (let i = 0; i < count; i += 1) {
      const time = (m: number) =>
        `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}`;
      const last = running && i === count - 1;
      list.push(entry(time(minute), last ? null : time(minute + 10)));
      minute += 10 + (i % 3 === 0 ? 5 : 0);
    }
    return list;
  }
  const rows = (list: TimeEntry[]) => buildItems(toDisplayEntries(list, bounds, at('23:00')));
  const day = (count: number, running = false) => rows(entries(count, running));
  const ids = (chunk: { items: readonly { id: string }[] }) => chunk.items.map((item) => item.id);

  it('covers the shown rows in order, each block as tall as its rows', () => {
    const items = day(40);
    for (const shown of [items.length, 25, 1]) {
      const chunks = chunkRows(items, shown, null, 8);
      expect(chunks.flatMap(ids)).toEqual(items.slice(0, shown).map((item) => item.id));
      for (const chunk of chunks) expect(chunk.height).toBe(rowsHeight(chunk.items));
    }
    expect(chunkRows([], 0)).toEqual([]);
  });

  it('begins a block only at a seam or at an entry below a gap', () => {
    const items = day(40);
    const chunks = chunkRows(items, items.length, null, 8);
    expect(chunks.length).toBeGreaterThan(4);
    for (const chunk of chunks.slice(1)) {
      const first = chunk.items[0];
      const before = items[items.indexOf(must(first)) - 1];
      expect(first?.kind === 'seam' || (first?.kind === 'entry' && before?.kind === 'gap')).toBe(
        true,
      );
    }
  });

  it('keeps every lower block as it was when a new entry comes in at the top', () => {
    const list = entries(41);
    const before = chunkRows(rows(list.slice(0, 40)), Infinity, null, 8);
    const after = chunkRows(rows(list), Infinity, null, 8);
    const below = (chunks: typeof before) =>
      chunks.slice(1).map((chunk) => [chunk.key, ids(chunk)]);
    expect(below(after).slice(-below(before).length)).toEqual(below(before));
  });

  it('marks the block with the running entry, which must never be skipped', () => {
    const chunks = chunkRows(day(40, true), Infinity, null, 8);
    expect(chunks.map((chunk) => chunk.running)).toEqual(chunks.map((_, i) => i === 0));
  });
});

describe('handles', () => {
  const now = at('12:00');
  it.each([
    ['a running entry: start only', [entry('11:00', null)], 0, { top: false, bottom: true }],
    [
      'a just-stopped entry: its end too',
      [entry('11:00', iso('11:59:59'))],
      0,
      { top: true, bottom: true },
    ],
    [
      'an entry to the end of the day',
      [entry('23:00', iso('01:00', '2025-03-13'))],
      0,
      { top: false, bottom: true },
    ],
    ['an entry from midnight', [entry('00:00', '01:00')], 0, { top: true, bottom: false }],
  ] as const)('%s', (_name, list, index, expected) => {
    const shown = toDisplayEntries([...list], bounds, now);
    expect(handlesOf(shown, index, bounds)).toMatchObject(expected);
  });

  it('a seam replaces the touching edges; it has no handle when both sides last 62 s or less', () => {
    const a = entry('08:00', '08:01:02');
    const b = entry('08:01:02', '08:02:04');
    const c = entry('08:02:04', '08:03:07');
    const shown = toDisplayEntries([a, b, c], bounds, now);
    expect(handlesOf(shown, 1, bounds)).toMatchObject({ top: false, bottom: false });
    // b (62 s) and a (62 s): no seam handle; c (63 s) and b: a seam handle.
    expect(planDrag(shown, 2, 'top', bounds)).toBeNull();
    expect(planDrag(shown, 1, 'top', bounds)?.other?.id).toBe(c.id);
  });
});

describe('dragging', () => {
  const now = at('20:00');

  it.each([
    [-60, 1800],
    [1, -30],
    [0, 0],
    [0.4, -12],
  ])('%d px down moves the edge %i s', (px, seconds) => {
    expect(offsetSeconds(px)).toBe(seconds);
  });

  it('a free end dragged up 60 px moves 30 minutes later; down 1 px, 30 s earlier', () => {
    const shown = toDisplayEntries([entry('09:00', '10:00')], bounds, now);
    const plan = must(planDrag(shown, 0, 'top', bounds));
    expect(dropOutcome(plan, offsetSeconds(-60), now)).toMatchObject({
      kind: 'send',
      boundary: 'end',
      instant: at('10:30'),
    });
    expect(dropOutcome(plan, offsetSeconds(1), now)).toMatchObject({ instant: at('09:59:30') });
  });

  it('a free end stops at the start of the entry above, closing the gap', () => {
    const lower = entry('09:00', '10:00');
    const upper = entry('10:20', '11:00');
    const shown = toDisplayEntries([lower, upper], bounds, now);
    const plan = must(planDrag(shown, 1, 'top', bounds));
    expect(previewInstant(plan, 3600, now)).toBe(at('10:20'));
    expect(dropOutcome(plan, 3600, now)).toEqual({
      kind: 'send',
      boundary: 'end',
      instant: at('10:20'),
      closesGap: true,
    });
  });

  it('a free start stops at the end of the entry below', () => {
    const lower = entry('09:00', '10:00');
    const upper = entry('10:20', '11:00');
    const shown = toDisplayEntries([lower, upper], bounds, now);
    const plan = must(planDrag(shown, 0, 'bottom', bounds));
    expect(dropOutcome(plan, -3600, now)).toMatchObject({ instant: at('10:00'), closesGap: true });
  });

  it('an end never passes now nor the end of the day', () => {
    const stopped = entry('19:00', '19:30');
    const shown = toDisplayEntries([stopped], bounds, now);
    const plan = must(planDrag(shown, 0, 'top', bounds));
    expect(dropOutcome(plan, 10 * 3600, now)).toMatchObject({ instant: now });
    expect(previewInstant(plan, 10 * 3600, now)).toBe(now);
    const later = at('23:59:59.999') + 5 * 3600_000;
    expect(dropOutcome(plan, 10 * 3600, later)).toMatchObject({ instant: bounds.end });
  });

  it('a seam moved 30 min towards a 10-minute entry leaves it one minute', () => {
    const lower = entry('09:00', '09:30');
    const upper = entry('09:30', '09:40');
    const shown = toDisplayEntries([lower, upper], bounds, now);
    const plan = must(planDrag(shown, 1, 'top', bounds));
    expect(plan.other?.id).toBe(upper.id);
    expect(dropOutcome(plan, 1800, now)).toMatchObject({
      kind: 'send',
      boundary: 'end',
      instant: at('09:39'),
      closesGap: false,
    });
    expect(previewInstant(plan, 1800, now)).toBe(at('09:39'));
  });

  it('a boundary with no room for a minute on both sides is refused; under a second sends nothing', () => {
    const lower = entry('09:00', '09:00:30');
    const upper = entry('09:00:30', '09:01:35');
    const shown = toDisplayEntries([lower, upper], bounds, now);
    const plan = must(planDrag(shown, 1, 'top', bounds));
    expect(dropOutcome(plan, 30, now).kind).toBe('refused');
    const single = must(
      planDrag(toDisplayEntries([entry('09:00', '10:00')], bounds, now), 0, 'top', bounds),
    );
    expect(dropOutcome(single, 0, now)).toEqual({ kind: 'none' });
    expect(dropOutcome(single, Number.NaN, now)).toEqual({ kind: 'none' });
  });

  it('an entry keeps a minute however far its end is pulled down', () => {
    const shown = toDisplayEntries([entry('09:00', '10:00')], bounds, now);
    const plan = must(planDrag(shown, 0, 'top', bounds));
    expect(dropOutcome(plan, -7200, now)).toMatchObject({ instant: at('09:01') });
  });
});

describe('split and manual entries', () => {
  it.each([
    [1.5, null],
    [2, { min: 1, max: 1, initial: 1 }],
    [61, { min: 1, max: 60, initial: 30 }],
  ])('an entry of %d min splits at %j', (minutes, range) => {
    expect(splitRange(minutes)).toEqual(range);
  });

  it.each([
    [2, 3],
    [100, 101],
    [101, 12],
    [240, 25],
  ])('a %i-minute scale has %i ticks', (minutes, ticks) => {
    expect(splitTickCount(minutes)).toBe(ticks);
  });

  it('splits strictly after the start on a whole second', () => {
    expect(splitInstant(at('09:00:00.500'), 1)).toBe(at('09:01:01'));
    expect(splitInstant(at('09:00'), 1)).toBe(at('09:01:01'));
  });

  it.each([
    ['00:00', '23:59', true],
    ['10:00', '09:30', false],
    ['10:00', '10:00', false],
    ['25:00', '26:00', false],
    ['', '10:00', false],
  ])('a manual entry from %s to %s is accepted: %s', (start, end, ok) => {
    const range = manualEntryRange(DAY, start, end);
    expect(range !== null).toBe(ok);
    if (range) {
      expect(range.start).toBe(new Date(at(`${start}:00`)).toISOString());
      expect(range.end).toBe(new Date(at(`${end}:00`)).toISOString());
    }
  });

  it('a date that does not exist has no bounds', () => {
    expect(dayBounds('2025-02-30')).toBeNull();
    expect(manualEntryRange('2025-02-30', '09:00', '10:00')).toBeNull();
  });
});
