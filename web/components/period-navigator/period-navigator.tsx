import { ChevronDown, ChevronLeft, ChevronRight, Maximize2 } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';

import { cn } from '@/components/ui/cn';
import {
  endOfLocaleWeek,
  formatDateRange,
  formatMonthDay,
  formatMonthShort,
  formatMonthYear,
  formatWeekdayShort,
  formatYear,
  startOfLocaleWeek,
} from '@/core/calendar';

export type PeriodMode = 'day' | 'week' | 'month' | 'quarter' | 'year' | 'custom';

export const PERIOD_MODE_LABELS: Readonly<Record<PeriodMode, string>> = {
  day: 'Day',
  week: 'Week',
  month: 'Month',
  quarter: 'Quarter',
  year: 'Year',
  custom: 'Custom',
};

/** What the date button says while it shows the current period; custom periods have none. */
export const PERIOD_MODE_HINTS: Readonly<Record<PeriodMode, string | null>> = {
  day: 'Today',
  week: 'This week',
  month: 'This month',
  quarter: 'This quarter',
  year: 'This year',
  custom: null,
};

export const DEFAULT_PERIOD_MODES: readonly PeriodMode[] = ['day', 'week', 'month', 'year'];

/** Menus with more modes than this lay them out as a grid of three columns. */
const SINGLE_ROW_LIMIT = 4;

export interface PeriodNavigatorProps {
  selectedDate: Date;
  viewMode: PeriodMode;
  onPrevious: () => void;
  onNext: () => void;
  onToday: () => void;
  onViewModeChange: (mode: PeriodMode) => void;
  isNextDisabled?: boolean;
  isTodayDisabled?: boolean;
  hideViewModeSwitcher?: boolean;
  /** Shows a fullscreen button. */
  onFullscreen?: () => void;
  availableModes?: readonly PeriodMode[];
  /** What the date button shows in "custom" mode. */
  customDateLabel?: ReactNode;
  /** Content at the bar's right end. */
  children?: ReactNode;
  className?: string;
}

/** The date button's text for a period, in the user's locale. */
export function PeriodLabel({
  date,
  mode,
  customLabel,
}: {
  date: Date;
  mode: PeriodMode;
  customLabel?: ReactNode;
}) {
  switch (mode) {
    case 'day':
      return (
        <>
          <strong className="font-semibold">{formatWeekdayShort(date)}</strong>{' '}
          {formatMonthDay(date)}, {formatYear(date)}
        </>
      );
    case 'week': {
      const end = endOfLocaleWeek(date);
      return (
        <>
          <strong className="font-semibold">{formatDateRange(startOfLocaleWeek(date), end)}</strong>
          , {formatYear(end)}
        </>
      );
    }
    case 'month':
      return <>{formatMonthYear(date)}</>;
    case 'quarter': {
      const quarter = Math.floor(date.getMonth() / 3);
      const first = new Date(date.getFullYear(), quarter * 3, 1);
      const last = new Date(date.getFullYear(), quarter * 3 + 2, 1);
      return (
        <>
          <strong className="font-semibold">Q{quarter + 1}</strong> {formatMonthShort(first)} –{' '}
          {formatMonthShort(last)}, {formatYear(date)}
        </>
      );
    }
    case 'year':
      return <>{formatYear(date)}</>;
    case 'custom':
      return <>{customLabel}</>;
  }
}

const iconButton =
  'inline-flex size-8 cursor-pointer items-center justify-center rounded-lg text-muted-foreground transition-colors outline-none hover:bg-muted hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/45 disabled:pointer-events-none disabled:opacity-40';

/** The sticky bar that steps through periods and switches between period lengths. */
export function PeriodNavigator({
  selectedDate,
  viewMode,
  onPrevious,
  onNext,
  onToday,
  onViewModeChange,
  isNextDisabled = false,
  isTodayDisabled = false,
  hideViewModeSwitcher = false,
  onFullscreen,
  availableModes = DEFAULT_PERIOD_MODES,
  customDateLabel,
  children,
  className,
}: PeriodNavigatorProps) {
  const stepping = viewMode !== 'custom';
  const hint = PERIOD_MODE_HINTS[viewMode];

  return (
    <div
      data-slot="period-navigator"
      className={cn(
        'sticky top-0 z-20 flex h-11 items-center justify-center gap-1 bg-background/75 px-2 backdrop-blur-md lg:h-10',
        className,
      )}
    >
      {stepping ? (
        <button type="button" aria-label="Previous" className={iconButton} onClick={onPrevious}>
          <ChevronLeft className="size-4" aria-hidden="true" />
        </button>
      ) : null}
      {hideViewModeSwitcher ? null : (
        <ModeMenu mode={viewMode} modes={availableModes} onChange={onViewModeChange} />
      )}
      <button
        type="button"
        data-testid="period-label"
        disabled={isTodayDisabled}
        onClick={onToday}
        className="inline-flex h-8 cursor-pointer items-center gap-2 rounded-lg px-2 text-sm whitespace-nowrap text-foreground transition-colors outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-ring/45 disabled:cursor-default disabled:hover:bg-transparent"
      >
        <span>
          <PeriodLabel date={selectedDate} mode={viewMode} customLabel={customDateLabel} />
        </span>
        {!isTodayDisabled && hint ? (
          <span className="text-xs font-medium text-primary">{hint}</span>
        ) : null}
      </button>
      {stepping ? (
        <button
          type="button"
          aria-label="Next"
          className={iconButton}
          disabled={isNextDisabled}
          onClick={onNext}
        >
          <ChevronRight className="size-4" aria-hidden="true" />
        </button>
      ) : null}
      {onFullscreen ? (
        <button
          type="button"
          title="Fullscreen"
          aria-label="Fullscreen"
          className={iconButton}
          onClick={onFullscreen}
        >
          <Maximize2 className="size-4" aria-hidden="true" />
        </button>
      ) : null}
      {children ? (
        <div className="absolute top-1/2 right-2 flex -translate-y-1/2 items-center gap-1">
          {children}
        </div>
      ) : null}
    </div>
  );
}

function ModeMenu({
  mode,
  modes,
  onChange,
}: {
  mode: PeriodMode;
  modes: readonly PeriodMode[];
  onChange: (mode: PeriodMode) => void;
}) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    const closeOnEscape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    document.addEventListener('pointerdown', closeOutside);
    document.addEventListener('keydown', closeOnEscape);
    return () => {
      document.removeEventListener('pointerdown', closeOutside);
      document.removeEventListener('keydown', closeOnEscape);
    };
  }, [open]);

  const grid = modes.length > SINGLE_ROW_LIMIT;

  return (
    <div ref={root} className="relative">
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
        className="inline-flex h-7 cursor-pointer items-center gap-1 rounded-full bg-muted px-3 text-xs font-medium text-foreground transition-colors outline-none hover:bg-muted/70 focus-visible:ring-[3px] focus-visible:ring-ring/45"
      >
        {PERIOD_MODE_LABELS[mode]}
        <ChevronDown className="size-3.5 opacity-60" aria-hidden="true" />
      </button>
      {open ? (
        <div
          role="menu"
          data-layout={grid ? 'grid' : 'row'}
          className={cn(
            'absolute top-full z-30 mt-1.5 gap-1 rounded-xl border bg-popover p-1 shadow-xl shadow-black/10',
            grid ? 'left-0 grid w-max grid-cols-3' : 'left-1/2 flex -translate-x-1/2',
          )}
        >
          {modes.map((option) => (
            <button
              key={option}
              type="button"
              role="menuitemradio"
              aria-checked={option === mode}
              onClick={() => {
                onChange(option);
                setOpen(false);
              }}
              className={cn(
                'h-7 cursor-pointer rounded-lg px-3 text-xs font-medium whitespace-nowrap text-muted-foreground transition-colors hover:bg-muted hover:text-foreground',
                option === mode &&
                  'bg-primary text-primary-foreground hover:bg-primary hover:text-primary-foreground',
              )}
            >
              {PERIOD_MODE_LABELS[option]}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
