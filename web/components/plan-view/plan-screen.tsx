import { ChevronLeft, ChevronRight, Clock } from 'lucide-react';
import { lazy, Suspense, useEffect, useRef, useState } from 'react';
import { Link, useSearchParams } from 'react-router';

import { ActivityIcon } from '@/components/activity-icon';
import { PageContainer, PageHeader } from '@/components/page-header/page-header';
import { toggleActivityTracking, useTimeTracking } from '@/components/time-tracking';
import { AreaStripe, areaStripeBackground } from '@/components/track/area-stripe';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '@/components/ui/card';
import { cn } from '@/components/ui/cn';
import {
  endOfLocaleWeek,
  formatDateRange,
  formatLongDate,
  formatMonthLong,
  formatWeekdayLong,
  formatYear,
  getWeekStartDay,
  startOfLocaleWeek,
  toDayKey,
} from '@/core/calendar';
import { useAreas } from '@/core/data-store';
import type { Area, PlanItem } from '@/core/records';

import {
  dayAfterCheck,
  formatGoalDuration,
  goalOf,
  isCurrentPeriod,
  planSlices,
  planTotals,
  readPlanDate,
  stepPlanDate,
  weekNumber,
  type PlanKind,
} from './plan-model';
import { usePlan } from './use-plan';

// The chart library loads beside the first plan request; the rows never wait for it.
const loadPie = () => import('./plan-pie');
const PlanPie = lazy(() => loadPie().then((module) => ({ default: module.PlanPie })));

/** How often the daily view checks whether midnight has passed. */
export const DAY_CHECK_MS = 10_000;

interface PlanCopy {
  title: string;
  description: string;
  returnLabel: string;
  pieTitle: string;
  pieSubtitle: (date: Date) => string;
  totalLabel: string;
  noun: string;
}

const COPY: Record<PlanKind, PlanCopy> = {
  daily: {
    title: 'Daily View',
    description: 'Track your daily progress and time allocation',
    returnLabel: 'Today',
    pieTitle: '24-Hour Distribution',
    pieSubtitle: () => 'How your day is allocated',
    totalLabel: 'Total Day',
    noun: 'day',
  },
  weekly: {
    title: 'Weekly View',
    description: 'Analyze your weekly time allocation and trends',
    returnLabel: 'This Week',
    pieTitle: 'Weekly Distribution',
    pieSubtitle: () => 'How your week is allocated (168 hours)',
    totalLabel: 'Total Week',
    noun: 'week',
  },
  monthly: {
    title: 'Monthly View',
    description: 'Review your monthly time allocation and progress',
    returnLabel: 'This Month',
    pieTitle: 'Monthly Distribution',
    pieSubtitle: (date) => {
      const days = new Date(date.getFullYear(), date.getMonth() + 1, 0).getDate();
      return `How your month is allocated (${days} days, ${days * 24} hours)`;
    },
    totalLabel: 'Total Month',
    noun: 'month',
  },
};

function headline(kind: PlanKind, date: Date, weekStartDay: number): [string, string] {
  if (kind === 'daily') return [formatWeekdayLong(date), formatLongDate(date)];
  if (kind === 'monthly') return [formatMonthLong(date), formatYear(date)];
  const end = endOfLocaleWeek(date);
  return [
    `Week ${weekNumber(date, weekStartDay)}`,
    `${formatDateRange(startOfLocaleWeek(date), end)}, ${formatYear(end)}`,
  ];
}

const navButton =
  'inline-flex size-9 cursor-pointer items-center justify-center rounded-lg text-muted-foreground transition-colors outline-none hover:bg-muted hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/45';

function PlanRow({
  item,
  kind,
  parentName,
  running,
  areas,
  onClick,
}: {
  item: PlanItem;
  kind: PlanKind;
  parentName: string | null;
  running: boolean;
  areas: readonly Area[];
  onClick: () => void;
}) {
  const goal = goalOf(item, kind);
  return (
    <li>
      <button
        type="button"
        data-testid="plan-row"
        data-activity-id={item.id}
        data-running={running ? 'true' : undefined}
        aria-pressed={running}
        onClick={onClick}
        className={cn(
          'relative flex w-full cursor-pointer items-center gap-3 overflow-hidden rounded-xl border bg-card py-2.5 pr-3 pl-4 text-left transition-colors outline-none hover:bg-muted/60 focus-visible:ring-[3px] focus-visible:ring-ring/45',
          running && 'border-destructive/50',
        )}
      >
        <AreaStripe background={areaStripeBackground(item, areas, { running, useAreas: true })} />
        {running ? (
          <span className="relative flex size-2.5 shrink-0" aria-hidden="true">
            <span className="absolute inline-flex size-full animate-ping rounded-full bg-destructive opacity-60" />
            <span className="relative inline-flex size-2.5 rounded-full bg-destructive" />
          </span>
        ) : null}
        <ActivityIcon icon={item.icon} color={item.icon_color} view="list" size={18} />
        <span className="flex min-w-0 flex-1 flex-col">
          {parentName ? (
            <span className="truncate text-xs text-muted-foreground">{parentName}</span>
          ) : null}
          <span
            className={cn(
              'truncate text-sm',
              running ? 'font-bold text-destructive' : 'font-medium',
            )}
          >
            {item.name}
          </span>
        </span>
        {goal === null ? null : (
          <span
            data-slot="goal-chip"
            className="inline-flex shrink-0 items-center gap-1 rounded-full bg-muted px-2 py-0.5 text-xs font-medium text-foreground/75 tabular-nums"
          >
            <Clock className="size-3" aria-hidden="true" />
            {formatGoalDuration(goal)}
          </span>
        )}
      </button>
    </li>
  );
}

/** The daily, weekly or monthly plan: the goals of one period and the time they leave free. */
export function PlanScreen({ kind }: { kind: PlanKind }) {
  const copy = COPY[kind];
  const [searchParams] = useSearchParams();
  const [selectedDate, setSelectedDate] = useState(() => readPlanDate(searchParams, new Date()));
  useEffect(() => {
    void loadPie();
  }, []);
  const dayKey = toDayKey(selectedDate);
  const weekStartDay = getWeekStartDay();
  const { areas, loadingAreas } = useAreas();
  const tracking = useTimeTracking();
  const { items, stale, loading, error } = usePlan(kind, dayKey);

  // The daily view follows the calendar over midnight unless the user stepped back.
  const follow = useRef({
    following: dayKey === toDayKey(new Date()),
    lastToday: toDayKey(new Date()),
  });
  useEffect(() => {
    if (kind !== 'daily') return;
    const check = () => {
      const today = toDayKey(new Date());
      const next = dayAfterCheck(follow.current, toDayKey(selectedDate), today);
      follow.current.lastToday = today;
      if (next !== null) setSelectedDate(new Date());
    };
    check();
    const timer = window.setInterval(check, DAY_CHECK_MS);
    return () => window.clearInterval(timer);
  }, [kind, selectedDate]);

  const now = new Date();
  const current = isCurrentPeriod(kind, selectedDate, now, weekStartDay);
  const [title, caption] = headline(kind, selectedDate, weekStartDay);

  const step = (direction: 1 | -1) => {
    const next = stepPlanDate(kind, selectedDate, direction);
    follow.current.following = direction === 1 && toDayKey(next) === toDayKey(new Date());
    setSelectedDate(next);
  };
  const toToday = () => {
    follow.current.following = true;
    setSelectedDate(new Date());
  };

  const runningId = tracking.currentEntry?.activity_id ?? null;
  const ids = new Set((items ?? []).map((item) => item.id));
  const nameById = new Map((items ?? []).map((item) => [item.id, item.name]));

  let content;
  if (loadingAreas && areas.length === 0) {
    content = (
      <p role="status" className="py-12 text-center text-sm text-muted-foreground">
        Loading...
      </p>
    );
  } else if (error) {
    content = (
      <p role="alert" className="py-12 text-center text-sm text-destructive">
        {error}
      </p>
    );
  } else if (items === null) {
    content = (
      <p role="status" className="py-12 text-center text-sm text-muted-foreground">
        Loading activities...
      </p>
    );
  } else if (items.length === 0 && !stale) {
    content = (
      <div className="flex flex-col items-center gap-2 rounded-2xl border border-dashed py-12 text-center text-sm text-muted-foreground">
        <p className="font-medium text-foreground">No activities scheduled for this {copy.noun}</p>
        <p>
          Go to{' '}
          <Link to="/settings/activities" className="font-medium text-primary hover:underline">
            Manage Activities
          </Link>{' '}
          to create activities with goals
        </p>
      </div>
    );
  } else {
    const totals = planTotals(items, kind, selectedDate);
    const slices = planSlices(items, kind, selectedDate, areas);
    content = (
      <div
        data-testid="plan-cards"
        data-stale={stale ? 'true' : undefined}
        aria-busy={loading}
        className={cn(
          'grid gap-6 transition-opacity lg:grid-cols-2',
          loading && 'opacity-60 delay-150',
        )}
      >
        {stale ? (
          <p role="status" className="sr-only">
            Loading activities...
          </p>
        ) : null}
        <Card>
          <CardHeader>
            <CardTitle>{copy.pieTitle}</CardTitle>
            <CardDescription>{copy.pieSubtitle(selectedDate)}</CardDescription>
          </CardHeader>
          <CardContent>
            <Suspense fallback={<div className="h-80" aria-hidden="true" />}>
              <PlanPie slices={slices} />
            </Suspense>
            <dl
              className="mt-2 grid grid-cols-3 gap-2 border-t pt-4 text-center"
              data-testid="plan-totals"
            >
              <div>
                <dt className="text-xs text-muted-foreground">Scheduled Time</dt>
                <dd data-testid="scheduled-time" className="text-base font-semibold tabular-nums">
                  {formatGoalDuration(totals.scheduled)}
                </dd>
              </div>
              <div>
                <dt className="text-xs text-muted-foreground">Free Time</dt>
                <dd
                  data-testid="free-time"
                  className={cn(
                    'text-base font-semibold tabular-nums',
                    totals.free < 0 && 'text-destructive',
                  )}
                >
                  {formatGoalDuration(totals.free)}
                </dd>
              </div>
              <div>
                <dt className="text-xs text-muted-foreground">{copy.totalLabel}</dt>
                <dd data-testid="period-total" className="text-base font-semibold tabular-nums">
                  {formatGoalDuration(totals.period)}
                </dd>
              </div>
            </dl>
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>Activities</CardTitle>
            <CardDescription>
              {items.length} {items.length === 1 ? 'activity' : 'activities'} scheduled
            </CardDescription>
          </CardHeader>
          <CardContent>
            <ul className="flex flex-col gap-2">
              {items.map((item) => (
                <PlanRow
                  key={item.id}
                  item={item}
                  kind={kind}
                  parentName={
                    item.parent_id !== null && ids.has(item.parent_id)
                      ? (nameById.get(item.parent_id) ?? null)
                      : null
                  }
                  running={runningId === item.id}
                  areas={areas}
                  onClick={() => void toggleActivityTracking(tracking, item.id)}
                />
              ))}
            </ul>
          </CardContent>
        </Card>
      </div>
    );
  }

  return (
    <PageContainer>
      <PageHeader title={copy.title} description={copy.description} />
      <div data-testid={`${kind}-view-content`} className="flex flex-col gap-6">
        <Card className="py-4">
          <CardContent className="flex items-center justify-between gap-2">
            <button
              type="button"
              aria-label="Previous"
              className={navButton}
              onClick={() => step(-1)}
            >
              <ChevronLeft className="size-5" aria-hidden="true" />
            </button>
            <div className="flex flex-col items-center gap-1 text-center">
              <button
                type="button"
                disabled={current}
                onClick={toToday}
                className="h-6 cursor-pointer rounded-full px-2.5 text-xs font-medium text-primary transition-colors outline-none hover:bg-primary/10 focus-visible:ring-[3px] focus-visible:ring-ring/45 disabled:cursor-default disabled:text-muted-foreground disabled:opacity-60 disabled:hover:bg-transparent"
              >
                {copy.returnLabel}
              </button>
              <h2 data-testid="plan-title" className="text-xl font-semibold tracking-tight">
                {title}
              </h2>
              <p data-testid="plan-caption" className="text-sm text-muted-foreground">
                {caption}
              </p>
            </div>
            <button type="button" aria-label="Next" className={navButton} onClick={() => step(1)}>
              <ChevronRight className="size-5" aria-hidden="true" />
            </button>
          </CardContent>
        </Card>
        {content}
      </div>
    </PageContainer>
  );
}
