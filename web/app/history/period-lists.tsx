import { CalendarRange } from 'lucide-react';
import { useCallback, useMemo } from 'react';

import { ActivityIcon } from '@/components/activity-icon';
import { useSharedNow } from '@/components/time-tracking';
import { Button } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import {
  formatDateRange,
  formatMonthLong,
  formatWeekdayDay,
  formatWeekdayMonthDay,
  getWeekStartDay,
  toDayKey,
} from '@/core/calendar';
import { dataStore, statisticsKey, useDataStore } from '@/core/data-store';
import type { DayKey, StatisticsQuery, TimeEntry } from '@/core/records';

import {
  dayRows,
  formatMinutes,
  formatSeconds,
  groupByActivity,
  loadOrder,
  monthSections,
  sumMinutes,
  sumSeconds,
  weekDays,
  yearPeriods,
  type DayRow,
  type MonthGrouping,
  type WeekGrouping,
  type YearGrouping,
} from './history-model';
import { EntryRow, GroupRow, Muted, TodayBadge } from './history-rows';
import { useQueuedLoads } from './load-queue';

const EMPTY: readonly TimeEntry[] = [];

/** Entries of many days from the cache, loaded four at a time with the days nearest today first. */
function useDays(days: readonly Date[], today: Date) {
  const byDate = useDataStore((s) => s.timeEntriesByDate);
  const fetchedAt = useDataStore((s) => s.timeEntriesFetchedAt);
  const order = useMemo(() => loadOrder(days, today), [days, today]);
  const { failed, retry } = useQueuedLoads(
    order,
    (key) => dataStore.getState().timeEntriesFetchedAt[key] === undefined,
    (key) => dataStore.fetchTimeEntriesByDate(key),
    fetchedAt,
  );
  const entriesOf = useCallback((day: DayKey) => byDate[day], [byDate]);
  const running = order.some((key) =>
    (byDate[key] ?? EMPTY).some((entry) => entry.end_time === null),
  );
  const now = useSharedNow(running);
  return { entriesOf, now, failed, retry, loadable: new Set(order) };
}

function FailedNote({ onRetry }: { onRetry: () => void }) {
  return (
    <div role="alert" className="flex items-center gap-3 px-2 py-2 text-sm">
      <span className="text-destructive">Some days could not be loaded.</span>
      <Button size="sm" variant="outline" onClick={onRetry}>
        Try again
      </Button>
    </div>
  );
}

function GroupSwitch<T extends string>({
  options,
  value,
  onChange,
}: {
  options: readonly T[];
  value: T;
  onChange: (value: T) => void;
}) {
  return (
    <div className="flex items-center gap-2 text-sm" role="group" aria-label="Group by">
      <span className="text-muted-foreground">Group by:</span>
      <div className="inline-flex rounded-lg bg-muted p-0.5">
        {options.map((option) => (
          <button
            key={option}
            type="button"
            aria-pressed={option === value}
            onClick={() => onChange(option)}
            className={cn(
              'h-7 cursor-pointer rounded-md px-3 text-xs font-medium text-foreground/75 capitalize outline-none focus-visible:ring-[3px] focus-visible:ring-ring/45',
              option === value && 'bg-background text-foreground shadow-sm',
            )}
          >
            {option}
          </button>
        ))}
      </div>
    </div>
  );
}

function Footer({ label, total }: { label: string; total: string }) {
  return (
    <div
      data-slot="period-total"
      className="flex items-center justify-between border-t pt-3 text-sm font-semibold"
    >
      <span>{label}</span>
      <span className="tabular-nums" data-slot="period-total-value">
        {total}
      </span>
    </div>
  );
}

interface DayState {
  key: DayKey;
  date: Date;
  rows: DayRow[] | null;
  total: number;
  isToday: boolean;
}

function dayStates(
  days: readonly Date[],
  entriesOf: (day: DayKey) => TimeEntry[] | undefined,
  now: number,
  todayKey: DayKey,
  loadable: ReadonlySet<DayKey>,
): DayState[] {
  return days.map((date) => {
    const key = toDayKey(date);
    const entries = entriesOf(key);
    const rows = loadable.has(key) ? (entries ? dayRows(key, entries, now) : null) : [];
    return { key, date, rows, total: rows ? sumSeconds(rows) : 0, isToday: key === todayKey };
  });
}

function DayBlock({
  state,
  grouping,
  heading,
  onEdit,
}: {
  state: DayState;
  grouping: 'none' | 'day';
  heading: string;
  onEdit: (row: DayRow) => void;
}) {
  return (
    <section data-slot="history-day" data-day={state.key} className="grid gap-1">
      <header className="flex items-center gap-2 px-2">
        <h3 className="text-sm font-semibold">{heading}</h3>
        {state.isToday ? <TodayBadge /> : null}
        <span className="ml-auto text-sm text-muted-foreground tabular-nums" data-slot="day-total">
          {formatSeconds(state.total)}
        </span>
      </header>
      {state.rows === null ? (
        <Muted>Loading...</Muted>
      ) : state.rows.length === 0 ? (
        <Muted>No entries</Muted>
      ) : grouping === 'none' ? (
        <ul className="grid">
          {state.rows.map((row) => (
            <EntryRow key={row.entry.id} row={row} onEdit={onEdit} />
          ))}
        </ul>
      ) : (
        <ul className="grid">
          {groupByActivity(state.rows).map((group) => (
            <GroupRow key={group.activityId} group={group} />
          ))}
        </ul>
      )}
    </section>
  );
}

function Groups({ states, emptyText }: { states: readonly DayState[]; emptyText: string }) {
  const loaded = states.filter((state) => state.rows !== null);
  if (loaded.length === 0) return <Muted>Loading...</Muted>;
  const groups = groupByActivity(loaded.flatMap((state) => state.rows ?? []));
  if (groups.length === 0) return <Muted>{emptyText}</Muted>;
  return (
    <ul className="grid">
      {groups.map((group) => (
        <GroupRow key={group.activityId} group={group} />
      ))}
    </ul>
  );
}

export interface ListProps {
  date: Date;
  today: Date;
  onEdit: (row: DayRow) => void;
}

export function WeekList({
  date,
  today,
  grouping,
  onGroupingChange,
  onEdit,
}: ListProps & { grouping: WeekGrouping; onGroupingChange: (value: WeekGrouping) => void }) {
  const days = useMemo(() => weekDays(date, getWeekStartDay()), [date]);
  const { entriesOf, now, failed, retry, loadable } = useDays(days, today);
  const states = dayStates(days, entriesOf, now, toDayKey(today), loadable);
  return (
    <div className="grid gap-4" data-slot="history-week">
      <GroupSwitch
        options={['none', 'day', 'week'] as const}
        value={grouping}
        onChange={onGroupingChange}
      />
      {failed.size > 0 ? <FailedNote onRetry={retry} /> : null}
      {grouping === 'week' ? (
        <Groups states={states} emptyText="No entries this week" />
      ) : (
        states.map((state) => (
          <DayBlock
            key={state.key}
            state={state}
            grouping={grouping}
            heading={formatWeekdayMonthDay(state.date)}
            onEdit={onEdit}
          />
        ))
      )}
      <Footer
        label="Week Total"
        total={formatSeconds(sumSeconds(states.map((s) => ({ seconds: s.total }))))}
      />
    </div>
  );
}

export function MonthList({
  date,
  today,
  grouping,
  onGroupingChange,
  onEdit,
  onOpenWeek,
}: ListProps & {
  grouping: MonthGrouping;
  onGroupingChange: (value: MonthGrouping) => void;
  onOpenWeek: (date: Date) => void;
}) {
  const sections = useMemo(() => monthSections(date), [date]);
  const days = useMemo(() => sections.flat(), [sections]);
  const { entriesOf, now, failed, retry, loadable } = useDays(days, today);
  const todayKey = toDayKey(today);
  const all = dayStates(days, entriesOf, now, todayKey, loadable);
  const byKey = new Map(all.map((state) => [state.key, state]));
  const monthTotal = all.reduce((sum, state) => sum + state.total, 0);
  return (
    <div className="grid gap-4" data-slot="history-month">
      <GroupSwitch
        options={['none', 'day', 'week', 'month'] as const}
        value={grouping}
        onChange={onGroupingChange}
      />
      {failed.size > 0 ? <FailedNote onRetry={retry} /> : null}
      {grouping === 'month' ? (
        <Groups states={all} emptyText="No entries this month" />
      ) : (
        sections.map((section) => {
          const states = section.map((day) => byKey.get(toDayKey(day)) as DayState);
          const first = section[0] as Date;
          const last = section[section.length - 1] as Date;
          const total = states.reduce((sum, state) => sum + state.total, 0);
          return (
            <section
              key={toDayKey(first)}
              data-slot="history-week-section"
              className="grid gap-2 rounded-xl border p-3"
            >
              <header className="flex items-center gap-2">
                <h3 className="text-sm font-semibold">{formatDateRange(first, last)}</h3>
                <span className="ml-auto text-sm tabular-nums" data-slot="section-total">
                  {formatSeconds(total)}
                </span>
                <button
                  type="button"
                  title="View in week mode"
                  aria-label="View in week mode"
                  onClick={() => onOpenWeek(first)}
                  className="inline-flex size-7 cursor-pointer items-center justify-center rounded-md text-muted-foreground outline-none hover:bg-muted hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/45"
                >
                  <CalendarRange className="size-3.5" aria-hidden="true" />
                </button>
              </header>
              {grouping === 'week' ? (
                <Groups states={states} emptyText="No entries" />
              ) : (
                states.map((state) => (
                  <DayBlock
                    key={state.key}
                    state={state}
                    grouping={grouping}
                    heading={formatWeekdayDay(state.date)}
                    onEdit={onEdit}
                  />
                ))
              )}
            </section>
          );
        })
      )}
      <Footer label="Month Total" total={formatSeconds(monthTotal)} />
    </div>
  );
}

export function YearList({
  date,
  today,
  grouping,
  onGroupingChange,
  onOpenMonth,
}: {
  date: Date;
  today: Date;
  grouping: YearGrouping;
  onGroupingChange: (value: YearGrouping) => void;
  onOpenMonth: (date: Date) => void;
}) {
  const weekStart = getWeekStartDay();
  const year = date.getFullYear();
  const periods = useMemo(
    () => yearPeriods(year, grouping, today, weekStart),
    [year, grouping, today, weekStart],
  );
  const queryOf = useCallback(
    (kind: 'week' | 'month' | 'year', key: DayKey): StatisticsQuery => ({
      groupBy: 'activity',
      periodType: kind,
      date: key,
      weekStartDay: weekStart,
    }),
    [weekStart],
  );
  const yearQuery = queryOf('year', `${year}-01-01`);
  const cache = useDataStore((s) => s.statisticsCache);
  const fetchedAt = useDataStore((s) => s.statisticsFetchedAt);
  const keys = useMemo(() => {
    // The current period first, then back through the year; the year's own total last.
    const list = [...periods].reverse().map((period) => `${period.kind}|${period.key}`);
    if (grouping !== 'year') list.push(`year|${year}-01-01`);
    return list;
  }, [periods, grouping, year]);
  const cacheKey = useCallback(
    (key: string) => {
      const [kind, day] = key.split('|') as ['week' | 'month' | 'year', DayKey];
      return queryOf(kind, day);
    },
    [queryOf],
  );
  const { failed, retry } = useQueuedLoads(
    keys,
    (key) => {
      return dataStore.getState().statisticsFetchedAt[statisticsKey(cacheKey(key))] === undefined;
    },
    (key) => dataStore.fetchStatistics(cacheKey(key)),
    fetchedAt,
  );
  const resultOf = (kind: 'week' | 'month' | 'year', key: DayKey) =>
    cache[statisticsKey(queryOf(kind, key))];
  const yearResult = resultOf('year', yearQuery.date as DayKey);
  const currentWeek = toDayKey(
    new Date(
      today.getFullYear(),
      today.getMonth(),
      today.getDate() - ((today.getDay() - weekStart + 7) % 7),
    ),
  );
  const currentMonth = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-01`;

  return (
    <div className="grid gap-4" data-slot="history-year">
      <GroupSwitch
        options={['week', 'month', 'year'] as const}
        value={grouping}
        onChange={onGroupingChange}
      />
      {failed.size > 0 ? (
        <div role="alert" className="flex items-center gap-3 px-2 py-2 text-sm">
          <span className="text-destructive">Some statistics could not be loaded.</span>
          <Button size="sm" variant="outline" onClick={retry}>
            Try again
          </Button>
        </div>
      ) : null}
      {grouping === 'year' ? (
        yearResult === undefined ? (
          <Muted>Loading...</Muted>
        ) : yearResult.items.length === 0 ? (
          <Muted>No data this year</Muted>
        ) : (
          <StatItems items={yearResult.items} />
        )
      ) : (
        periods.map((period) => {
          const result = resultOf(period.kind as 'week' | 'month', period.key);
          const current =
            period.kind === 'week' ? period.key === currentWeek : period.key === currentMonth;
          return (
            <section
              key={period.key}
              data-slot="history-year-section"
              className="grid gap-2 rounded-xl border p-3"
            >
              <header className="flex items-center gap-2">
                <h3 className="text-sm font-semibold">
                  {period.kind === 'week'
                    ? formatDateRange(period.start, period.end)
                    : formatMonthLong(period.start)}
                </h3>
                {current ? <TodayBadge label="Current" /> : null}
                <span className="ml-auto text-sm tabular-nums" data-slot="section-total">
                  {result ? formatMinutes(result.total_minutes) : ''}
                </span>
                {period.kind === 'month' ? (
                  <button
                    type="button"
                    title="View in month mode"
                    aria-label="View in month mode"
                    onClick={() => onOpenMonth(period.start)}
                    className="inline-flex size-7 cursor-pointer items-center justify-center rounded-md text-muted-foreground outline-none hover:bg-muted hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/45"
                  >
                    <CalendarRange className="size-3.5" aria-hidden="true" />
                  </button>
                ) : null}
              </header>
              {result === undefined ? (
                <Muted>Loading...</Muted>
              ) : result.items.length === 0 ? (
                <Muted>No data</Muted>
              ) : (
                <StatItems items={result.items} />
              )}
            </section>
          );
        })
      )}
      {/* The year's own figure: week sections at the year's edges reach into the next and previous years. */}
      <Footer
        label="Year Total"
        total={
          yearResult ? formatMinutes(yearResult.total_minutes || sumMinutes(yearResult.items)) : '…'
        }
      />
    </div>
  );
}

function StatItems({
  items,
}: {
  items: readonly {
    id: number;
    name: string;
    icon?: string | null;
    icon_color?: string | null;
    minutes: number;
  }[];
}) {
  return (
    <ul className="grid">
      {items.map((item) => (
        <li key={item.id} className="flex items-center gap-3 rounded-lg px-2 py-1.5">
          <span className="flex size-6 shrink-0 items-center justify-center">
            <ActivityIcon
              icon={item.icon ?? null}
              color={item.icon_color ?? null}
              size={18}
              view="compact"
            />
          </span>
          <span className="min-w-0 flex-1 truncate text-sm">{item.name}</span>
          <span className="text-sm tabular-nums">{formatMinutes(item.minutes)}</span>
        </li>
      ))}
    </ul>
  );
}
