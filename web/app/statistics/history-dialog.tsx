import {
  CalendarX2,
  ChevronLeft,
  ChevronRight,
  Minus,
  TrendingDown,
  TrendingUp,
  ZoomIn,
  ZoomOut,
} from 'lucide-react';
import { lazy, Suspense, useEffect, useState } from 'react';

import { ActivityIcon } from '@/components/activity-icon';
import { cn } from '@/components/ui/cn';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '@/components/ui/dialog';
import { Slider } from '@/components/ui/slider';
import { formattingLocale, isDayKey, parseDayKey } from '@/core/calendar';
import type { GoalType, HistoryPeriodType } from '@/core/records';

import { GOAL_AMBER, GOAL_GREEN, GOAL_RED } from './goal-colors';
import {
  DEFAULT_COUNTS,
  GOAL_BADGES,
  GOAL_NAMES,
  GRANULARITIES,
  hasGoal,
  MAX_COUNT,
  MAX_SMOOTHNESS,
  MIN_COUNT,
  newerOffset,
  olderOffset,
  summarize,
  zoomIn,
  zoomOut,
  type Trend,
} from './history-model';
import type { HistoryTarget } from './items-card';
import { formatDuration } from './statistics-model';
import { useHistory } from './use-history';

const loadChart = () => import('./history-chart');
const HistoryChart = lazy(() => loadChart().then((module) => ({ default: module.HistoryChart })));

const BADGE_CLASSES: Record<GoalType, string> = {
  minimum: 'bg-success/12 text-success',
  maximum: 'bg-destructive/12 text-destructive',
  exact: 'bg-primary/12 text-primary',
};

function longDay(key: string): string {
  if (!isDayKey(key)) return '';
  return new Intl.DateTimeFormat(formattingLocale(), {
    day: 'numeric',
    month: 'short',
    year: 'numeric',
  }).format(parseDayKey(key));
}

const TREND_LOOK: Record<Trend, { Icon: typeof Minus; className: string }> = {
  Up: { Icon: TrendingUp, className: 'text-success' },
  Down: { Icon: TrendingDown, className: 'text-destructive' },
  Stable: { Icon: Minus, className: 'text-muted-foreground' },
};

const navButton =
  'inline-flex size-8 cursor-pointer items-center justify-center rounded-lg border text-muted-foreground transition-colors outline-none hover:bg-muted hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/45 disabled:pointer-events-none disabled:opacity-40';

/** The history of one activity or area over many periods. Opens fresh every time. */
export function HistoryDialog({
  target,
  onClose,
}: {
  target: HistoryTarget | null;
  onClose: () => void;
}) {
  return (
    <Dialog open={target !== null} onOpenChange={(open) => (open ? undefined : onClose())}>
      {target ? (
        <DialogContent
          data-testid="history-dialog"
          className="h-dvh max-h-dvh w-full max-w-none rounded-none p-4 sm:h-auto sm:max-h-[calc(100dvh-2rem)] sm:w-[calc(100%-2rem)] sm:max-w-3xl sm:rounded-2xl sm:p-6"
        >
          {/* A key per item: a new item starts from the defaults. */}
          <HistoryBody key={`${target.type}-${target.id}`} target={target} />
        </DialogContent>
      ) : null}
    </Dialog>
  );
}

function HistoryBody({ target }: { target: HistoryTarget }) {
  useEffect(() => {
    void loadChart();
  }, []);
  const [granularity, setGranularity] = useState<HistoryPeriodType>('day');
  const [offset, setOffset] = useState(0);
  const [count, setCount] = useState(DEFAULT_COUNTS.day);
  const [smoothness, setSmoothness] = useState(0);
  const { history, loading, error } = useHistory({
    itemType: target.type,
    itemId: target.id,
    periodType: granularity,
    offset,
    count,
  });

  const points = history?.data_points ?? [];
  const first = points[0];
  const last = points.at(-1);
  const range = first && last ? `${longDay(first.start_date)} — ${longDay(last.end_date)}` : '...';
  const withGoal = hasGoal(history);
  const goalType = withGoal ? (history?.goal_type ?? null) : null;
  const summary = summarize(points);
  const color = target.colors[0] ?? '#3b82f6';
  const trend = TREND_LOOK[summary.trend];

  let body;
  if (error) {
    body = (
      <p role="alert" className="flex h-full items-center justify-center text-sm text-destructive">
        {error}
      </p>
    );
  } else if (!history) {
    body = (
      <p
        role="status"
        className="flex h-full items-center justify-center text-sm text-muted-foreground"
      >
        Loading historical data...
      </p>
    );
  } else if (points.length === 0) {
    body = (
      <div className="flex h-full flex-col items-center justify-center gap-2 text-sm text-muted-foreground">
        <CalendarX2 className="size-8" aria-hidden="true" />
        No data for this period
      </div>
    );
  } else {
    body = (
      <div className="relative h-full" data-testid="history-chart" data-points={points.length}>
        <Suspense fallback={null}>
          <HistoryChart history={history} color={color} smoothness={smoothness} />
        </Suspense>
        {loading ? (
          <div
            role="status"
            className="absolute inset-0 flex items-center justify-center bg-background/60 text-sm text-muted-foreground"
          >
            Loading...
          </div>
        ) : null}
      </div>
    );
  }

  return (
    <div className="flex min-w-0 flex-col gap-4">
      <div className="flex items-center gap-2.5 pr-8">
        <ActivityIcon
          icon={target.icon}
          color={target.iconColor}
          view="statistics"
          fallbackColors={target.colors}
          size={20}
        />
        <DialogTitle className="truncate">{target.name}</DialogTitle>
        {goalType ? (
          <span
            data-testid="goal-badge"
            className={cn(
              'rounded-full px-2 py-0.5 text-xs font-semibold',
              BADGE_CLASSES[goalType],
            )}
          >
            {GOAL_BADGES[goalType]}
          </span>
        ) : null}
      </div>
      <DialogDescription className="sr-only">
        Tracked time of {target.name} period by period
      </DialogDescription>

      <div role="group" aria-label="Period length" className="flex w-fit rounded-lg bg-muted p-0.5">
        {GRANULARITIES.map((option) => (
          <button
            key={option.value}
            type="button"
            aria-pressed={granularity === option.value}
            onClick={() => {
              setGranularity(option.value);
              setOffset(0);
              setCount(DEFAULT_COUNTS[option.value]);
            }}
            className={cn(
              'h-7 cursor-pointer rounded-md px-3 text-xs font-medium text-foreground/75 transition-colors outline-none focus-visible:ring-[3px] focus-visible:ring-ring/45',
              granularity === option.value && 'bg-background text-foreground shadow-sm',
            )}
          >
            {option.label}
          </button>
        ))}
      </div>

      <div className="flex items-center justify-between gap-2">
        <button
          type="button"
          title="Show older periods"
          aria-label="Show older periods"
          className={navButton}
          disabled={loading}
          onClick={() => setOffset((value) => olderOffset(value, count))}
        >
          <ChevronLeft className="size-4" aria-hidden="true" />
        </button>
        <span data-testid="history-range" className="text-center text-sm text-muted-foreground">
          {range}
        </span>
        <button
          type="button"
          title="Show newer periods"
          aria-label="Show newer periods"
          className={navButton}
          disabled={loading || offset === 0}
          onClick={() => setOffset((value) => newerOffset(value, count))}
        >
          <ChevronRight className="size-4" aria-hidden="true" />
        </button>
      </div>

      <div className="h-[45dvh] sm:h-64">{body}</div>

      <div className="flex flex-wrap items-center gap-x-6 gap-y-3">
        <div className="flex items-center gap-1.5">
          <button
            type="button"
            title="Zoom out (show more periods)"
            aria-label="Zoom out (show more periods)"
            className={navButton}
            disabled={loading || count >= MAX_COUNT}
            onClick={() => setCount(zoomOut)}
          >
            <ZoomOut className="size-4" aria-hidden="true" />
          </button>
          <button
            type="button"
            title="Zoom in (show fewer periods)"
            aria-label="Zoom in (show fewer periods)"
            className={navButton}
            disabled={loading || count <= MIN_COUNT}
            onClick={() => setCount(zoomIn)}
          >
            <ZoomIn className="size-4" aria-hidden="true" />
          </button>
        </div>
        <div className="flex min-w-48 flex-1 items-center gap-3">
          <span id="smoothness-label" className="text-sm">
            Smoothness
          </span>
          <Slider
            aria-labelledby="smoothness-label"
            min={0}
            max={MAX_SMOOTHNESS}
            step={1}
            value={[smoothness]}
            onValueChange={(value) => setSmoothness(value[0] ?? 0)}
            className="max-w-56"
          />
          <span className="w-4 text-sm tabular-nums text-muted-foreground">{smoothness}</span>
        </div>
      </div>

      {goalType ? (
        <ul className="flex flex-wrap gap-4 text-xs text-muted-foreground" aria-label="Legend">
          <li className="flex items-center gap-1.5">
            <span className="size-2.5 rounded-full" style={{ background: GOAL_GREEN }} />
            Goal met
          </li>
          <li className="flex items-center gap-1.5">
            <span className="size-2.5 rounded-full" style={{ background: GOAL_RED }} />
            Goal not met
          </li>
          {goalType === 'exact' ? (
            <li className="flex items-center gap-1.5">
              <span
                className="h-2.5 w-4 rounded-sm border border-dashed"
                style={{ background: `${GOAL_GREEN}26`, borderColor: GOAL_GREEN }}
              />
              Target zone (±10%)
            </li>
          ) : (
            <li className="flex items-center gap-1.5">
              <span className="w-4 border-t-2 border-dashed" style={{ borderColor: GOAL_AMBER }} />
              {GOAL_NAMES[goalType]} goal
            </li>
          )}
        </ul>
      ) : null}

      <dl className="grid grid-cols-2 gap-2 sm:grid-cols-4" data-testid="history-summary">
        {[
          ['Total', formatDuration(summary.total)],
          ['Average', formatDuration(summary.average)],
          ['Max', formatDuration(summary.max)],
        ].map(([label, value]) => (
          <div key={label} className="rounded-xl bg-muted/60 px-3 py-2">
            <dt className="text-xs text-foreground/70">{label}</dt>
            <dd className="text-sm font-semibold tabular-nums">{value}</dd>
          </div>
        ))}
        <div className="rounded-xl bg-muted/60 px-3 py-2">
          <dt className="text-xs text-foreground/70">Trend</dt>
          <dd className={cn('flex items-center gap-1 text-sm font-semibold', trend.className)}>
            <trend.Icon className="size-4" aria-hidden="true" />
            {summary.trend}
          </dd>
        </div>
      </dl>
    </div>
  );
}
