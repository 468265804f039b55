import { isSameDay, startOfDay } from 'date-fns';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useLocation, useNavigate, useSearchParams } from 'react-router';

import { DayTimeline } from '@/components/day-timeline';
import { PeriodNavigator, type PeriodMode } from '@/components/period-navigator';
import { sharedClockNow } from '@/components/time-tracking/shared-clock';
import { Card } from '@/components/ui/card';
import { getWeekStartDay, parseDayKey, toDayKey } from '@/core/calendar';

import {
  addressDate,
  canonicalAddress,
  containsToday,
  parseMode,
  readMonthGrouping,
  readStoredMode,
  readWeekGrouping,
  readYearGrouping,
  stepPeriod,
  writeGrouping,
  writeStoredMode,
  type DayRow,
  type HistoryMode,
  type MonthGrouping,
  type WeekGrouping,
  type YearGrouping,
} from './history-model';
import { MonthList, WeekList, YearList } from './period-lists';

/** How often the view looks for a new day. */
export const MIDNIGHT_CHECK_MS = 60_000;

const today = () => startOfDay(sharedClockNow());

/** The history screen's view: the selected period in one of four modes, kept in the address. */
export function HistoryView() {
  const navigate = useNavigate();
  const location = useLocation();
  const [params] = useSearchParams();
  const [now, setNow] = useState(today);
  const [mode, setMode] = useState<HistoryMode>(
    () => parseMode(params.get('mode')) ?? readStoredMode(),
  );
  const [date, setDate] = useState<Date>(() => addressDate(params.get('date'), today()));
  const [followToday, setFollowToday] = useState(() => params.get('date') === null);
  const [highlight, setHighlight] = useState<number | null>(null);
  const [weekGrouping, setWeekGrouping] = useState<WeekGrouping>(readWeekGrouping);
  const [monthGrouping, setMonthGrouping] = useState<MonthGrouping>(readMonthGrouping);
  const [yearGrouping, setYearGrouping] = useState<YearGrouping>(readYearGrouping);
  const weekStart = getWeekStartDay();

  useEffect(() => writeStoredMode(mode), [mode]);

  /**
   * Pushes (or replaces) the canonical address, and only while this screen is the page.
   *
   * The router commits addresses in a transition, which a quick Back can discard; the view
   * would then keep the mode it set while the address went back to the day's. Committing our
   * own addresses at once keeps every committed address paired with the view that wrote it.
   */
  const writeAddress = useCallback(
    (nextMode: HistoryMode, nextDate: Date, replace = false, flushSync = true) => {
      if (location.pathname !== '/history') return;
      const address = canonicalAddress(nextMode, nextDate, today(), getWeekStartDay());
      if (`${location.pathname}${location.search}` === address) return;
      void navigate(address, { replace, flushSync });
    },
    [location.pathname, location.search, navigate],
  );

  // The state follows the address when the user moves through the browser's history.
  const modeParam = params.get('mode');
  const dateParam = params.get('date');
  // The first address was read into the initial state (with the stored mode as fallback);
  // later, an address without a mode is the day view's, as the canonical addresses write it.
  const seenParams = useRef(`${modeParam}|${dateParam}`);
  useEffect(() => {
    const key = `${modeParam}|${dateParam}`;
    if (seenParams.current === key) return;
    seenParams.current = key;
    setMode(parseMode(modeParam) ?? 'day');
    const current = today();
    if (dateParam === null) {
      setDate((d) => (isSameDay(d, current) ? d : current));
      setFollowToday(true);
      return;
    }
    const next = addressDate(dateParam, current);
    setDate((d) => (isSameDay(d, next) ? d : next));
    setFollowToday(isSameDay(next, current));
  }, [modeParam, dateParam]);

  // Midnight: a view that follows today moves to the new day, and its address with it.
  useEffect(() => {
    const check = () => {
      const current = today();
      setNow((n) => (isSameDay(n, current) ? n : current));
      if (!followToday || isSameDay(date, current)) return;
      setDate(current);
      // A period that still holds today keeps its address; writing it again would race the
      // address a mode switch is committing.
      if (!containsToday(mode, date, current, getWeekStartDay())) {
        writeAddress(mode, current, true, false);
      }
    };
    check();
    const timer = window.setInterval(check, MIDNIGHT_CHECK_MS);
    return () => window.clearInterval(timer);
  }, [followToday, date, mode, writeAddress]);

  const go = (nextMode: HistoryMode, nextDate: Date, follow: boolean) => {
    setMode(nextMode);
    setDate(nextDate);
    setFollowToday(follow);
    writeAddress(nextMode, nextDate);
  };

  const isCurrent = containsToday(mode, date, now, weekStart);
  // One function for the whole life of the view, so the lists' rows stay as drawn.
  const editRef = useRef<(row: DayRow) => void>(() => undefined);
  editRef.current = (row: DayRow) => {
    const day = parseDayKey(row.day);
    setHighlight(row.entry.id);
    go('day', day, isSameDay(day, today()));
  };
  const onEdit = useCallback((row: DayRow) => editRef.current(row), []);

  return (
    <div className="grid gap-4">
      <div data-tour="date-navigation">
        <PeriodNavigator
          selectedDate={date}
          viewMode={mode}
          onPrevious={() => go(mode, stepPeriod(mode, date, -1), false)}
          onNext={() => {
            if (isCurrent) return;
            const next = stepPeriod(mode, date, 1);
            const clamped = next > today() ? today() : next;
            go(mode, clamped, containsToday(mode, clamped, today(), weekStart));
          }}
          onToday={() => go(mode, today(), true)}
          onViewModeChange={(next: PeriodMode) => {
            const nextMode = parseMode(next);
            if (nextMode) go(nextMode, date, containsToday(nextMode, date, today(), weekStart));
          }}
          isNextDisabled={isCurrent}
          isTodayDisabled={isCurrent}
          onFullscreen={
            mode === 'day' ? () => void navigate('/track?fullscreen=history') : undefined
          }
        />
      </div>
      {mode === 'day' ? (
        <div data-tour="timeline-area">
          <Card className="border-0 bg-transparent p-0 shadow-none sm:border sm:bg-card sm:p-5 sm:shadow-sm">
            <DayTimeline
              day={toDayKey(date)}
              highlightEntryId={highlight}
              onHighlightDone={() => setHighlight(null)}
            />
          </Card>
        </div>
      ) : mode === 'week' ? (
        <WeekList
          date={date}
          today={now}
          grouping={weekGrouping}
          onGroupingChange={(value) => {
            setWeekGrouping(value);
            writeGrouping('week', value);
          }}
          onEdit={onEdit}
        />
      ) : mode === 'month' ? (
        <MonthList
          date={date}
          today={now}
          grouping={monthGrouping}
          onGroupingChange={(value) => {
            setMonthGrouping(value);
            writeGrouping('month', value);
          }}
          onEdit={onEdit}
          onOpenWeek={(first) =>
            go('week', first, containsToday('week', first, today(), weekStart))
          }
        />
      ) : (
        <YearList
          date={date}
          today={now}
          grouping={yearGrouping}
          onGroupingChange={(value) => {
            setYearGrouping(value);
            writeGrouping('year', value);
          }}
          onOpenMonth={(first) =>
            go('month', first, containsToday('month', first, today(), weekStart))
          }
        />
      )}
    </div>
  );
}
