import { BarChart3, Layers, ListChecks } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { useSearchParams } from 'react-router';

import { prefetchGlyphSets } from '@/components/activity-icon/glyph-prefetch';
import { isOnboardingTour, readTourParams } from '@/components/guided-tour/tour-address';
import { lazyPart, useLazyPart, usePrefetchWhenIdle } from '@/components/lazy-part';
import { PageContainer, PageHeader } from '@/components/page-header/page-header';
import { PeriodNavigator, type PeriodMode } from '@/components/period-navigator';
import { cn } from '@/components/ui/cn';
import { useAuth } from '@/core/auth-provider';
import { formatMonthDay, getWeekStartDay } from '@/core/calendar';
import { useActivities, useAreas } from '@/core/data-store';
import { usesAreas, type StatisticsGroupBy } from '@/core/records';

import { CustomRange } from './custom-range';
import { ItemsCard, type HistoryTarget } from './items-card';
import {
  containsToday,
  PERIOD_TYPES,
  readActivityViewMode,
  readStatisticsAddress,
  statisticsQuery,
  stepDate,
  writeActivityViewMode,
  type ActivityViewMode,
} from './statistics-model';
import { useStatistics } from './use-statistics';

// The pie's card is the heaviest part of the route: its fetch starts as soon as the screen's
// own code runs, beside the first request, so the screen and its lists never wait for it. Not
// `React.lazy`: a Suspense boundary that has shown its fallback holds the revealed chart back
// for a while, which would keep a fresh answer off screen after both have arrived.
const distributionPart = lazyPart(() => import('./distribution-card'));
distributionPart.load().catch(() => {
  // Tried again, and reported, when the card is drawn.
});

// Parts a first look at a period never needs: the history dialog is fetched once a result is on
// screen (or at once when a row is opened before that), the tour only when it runs, so their code
// neither delays nor competes with the first answer's drawing.
const historyPart = lazyPart(() => import('./history-dialog'));
const tourPart = lazyPart(() => import('./statistics-tour'));
const LATER_PARTS = [historyPart];
const NO_PARTS: never[] = [];

function ChartPlaceholder() {
  return <div className="min-h-[27rem] rounded-2xl border bg-card" aria-hidden="true" />;
}

function GroupSwitch({
  value,
  onChange,
}: {
  value: StatisticsGroupBy;
  onChange: (value: StatisticsGroupBy) => void;
}) {
  const options = [
    { value: 'activity' as const, label: 'Activity', Icon: ListChecks },
    { value: 'area' as const, label: 'Area', Icon: Layers },
  ];
  return (
    <div
      role="group"
      aria-label="Group by"
      className="mx-auto flex w-fit rounded-xl bg-muted p-1"
      data-testid="group-switch"
    >
      {options.map(({ value: option, label, Icon }) => (
        <button
          key={option}
          type="button"
          aria-pressed={value === option}
          aria-label={label}
          onClick={() => onChange(option)}
          className={cn(
            'inline-flex h-8 cursor-pointer items-center gap-1.5 rounded-lg px-3 text-sm font-medium text-foreground/75 transition-colors outline-none focus-visible:ring-[3px] focus-visible:ring-ring/45',
            value === option && 'bg-background text-foreground shadow-sm',
          )}
        >
          <Icon className="size-4" aria-hidden="true" />
          <span className="hidden sm:inline">{label}</span>
        </button>
      ))}
    </div>
  );
}

function Message({
  children,
  tone = 'muted',
}: {
  children: React.ReactNode;
  tone?: 'muted' | 'error';
}) {
  return (
    <div
      role={tone === 'error' ? 'alert' : 'status'}
      className={cn(
        'flex min-h-64 flex-col items-center justify-center gap-2 rounded-2xl border border-dashed p-8 text-center text-sm',
        tone === 'error' ? 'text-destructive' : 'text-muted-foreground',
      )}
    >
      {children}
    </div>
  );
}

export function StatisticsScreen() {
  const [searchParams] = useSearchParams();
  const { user } = useAuth();
  const withAreas = usesAreas(user);
  const { activities } = useActivities();
  const { areas } = useAreas();
  // The activities usually arrive before the statistics: their icons' sets can be on their way
  // by the time the rows draw.
  useEffect(() => prefetchGlyphSets(activities), [activities]);

  const distribution = useLazyPart(distributionPart, true);
  const [initial] = useState(() => readStatisticsAddress(searchParams, new Date()));
  const [periodType, setPeriodType] = useState(initial.periodType);
  const [selectedDate, setSelectedDate] = useState(initial.date);
  const [customStart, setCustomStart] = useState<Date | null>(initial.customStart);
  const [customEnd, setCustomEnd] = useState<Date | null>(initial.customEnd);
  const [chosenGroup, setChosenGroup] = useState<StatisticsGroupBy>(initial.groupBy);
  const [viewMode, setViewMode] = useState<ActivityViewMode>(readActivityViewMode);
  const [historyTarget, setHistoryTarget] = useState<HistoryTarget | null>(null);

  // Someone who stops using areas is shown activities, and the switch goes.
  const groupBy: StatisticsGroupBy = withAreas ? chosenGroup : 'activity';
  const weekStartDay = getWeekStartDay();
  const custom = periodType === 'custom';
  const customReady = custom && customStart !== null && customEnd !== null;

  const query = statisticsQuery(
    { periodType, date: selectedDate, customStart, customEnd, groupBy },
    weekStartDay,
  );
  const { result, stale, loading, error } = useStatistics(query);
  usePrefetchWhenIdle(result ? LATER_PARTS : NO_PARTS);
  const history = useLazyPart(historyPart, historyTarget !== null);

  const now = new Date();
  const current = containsToday(selectedDate, periodType, now, weekStartDay);
  const tourParams = readTourParams(searchParams);
  const showTour = isOnboardingTour(searchParams) && user?.onboarding_completed === false;
  const tour = useLazyPart(tourPart, showTour);

  const onViewModeChange = useCallback((mode: ActivityViewMode) => {
    setViewMode(mode);
    writeActivityViewMode(mode);
  }, []);

  let content;
  if (error) {
    content = <Message tone="error">Failed to load statistics</Message>;
  } else if (custom && !customReady) {
    content = <Message>Select start and end dates to view statistics</Message>;
  } else if (!result) {
    content = loading ? (
      <Message>Loading statistics...</Message>
    ) : (
      <Message>
        <BarChart3 className="size-8 opacity-60" aria-hidden="true" />
        <span className="font-medium text-foreground">No data for this period</span>
        <span>Track some time to see statistics here</span>
      </Message>
    );
  } else if (result.items.length === 0 && !stale) {
    content = (
      <Message>
        <BarChart3 className="size-8 opacity-60" aria-hidden="true" />
        <span className="font-medium text-foreground">No data for this period</span>
        <span>Track some time to see statistics here</span>
      </Message>
    );
  } else {
    content = (
      <div className="relative">
        {stale ? (
          <p role="status" className="sr-only">
            Loading statistics...
          </p>
        ) : null}
        <div
          data-testid="stats-results"
          data-stale={stale ? 'true' : undefined}
          aria-busy={loading}
          className={cn(
            'grid gap-6 transition-opacity lg:grid-cols-2',
            loading && 'opacity-60 delay-150',
          )}
        >
          {distribution ? (
            <distribution.DistributionCard result={result} now={now} />
          ) : (
            <ChartPlaceholder />
          )}
          <ItemsCard
            result={result}
            groupBy={groupBy}
            viewMode={viewMode}
            onViewModeChange={onViewModeChange}
            activities={activities}
            areas={areas}
            onOpenHistory={setHistoryTarget}
          />
        </div>
      </div>
    );
  }

  const customLabel =
    customStart && customEnd
      ? `${formatMonthDay(customStart)} — ${formatMonthDay(customEnd)}`
      : 'Custom range';

  return (
    <PageContainer>
      <PageHeader
        title="Statistics"
        description="View time tracking statistics by activity or area"
      />
      <div className="flex flex-col gap-2">
        {withAreas ? <GroupSwitch value={groupBy} onChange={setChosenGroup} /> : null}
        <PeriodNavigator
          selectedDate={selectedDate}
          viewMode={periodType}
          availableModes={PERIOD_TYPES}
          onViewModeChange={(mode: PeriodMode) => setPeriodType(mode)}
          onPrevious={() => setSelectedDate((date) => stepDate(date, periodType, -1))}
          onNext={() => setSelectedDate((date) => stepDate(date, periodType, 1))}
          onToday={() => setSelectedDate(new Date())}
          isNextDisabled={current}
          isTodayDisabled={custom || current}
          customDateLabel={customLabel}
        />
        {custom ? (
          <CustomRange
            start={customStart}
            end={customEnd}
            onStartChange={setCustomStart}
            onEndChange={setCustomEnd}
          />
        ) : null}
      </div>
      {content}
      {history ? (
        <history.HistoryDialog target={historyTarget} onClose={() => setHistoryTarget(null)} />
      ) : null}
      {showTour && tour ? <tour.StatisticsTour params={tourParams} /> : null}
    </PageContainer>
  );
}
