import { CalendarDays, ChevronDown, LayoutGrid, ListTree, SortAsc, Tags } from 'lucide-react';
import { useEffect, useRef, useState, type ComponentType } from 'react';

import { cn } from '@/components/ui/cn';

import {
  PERIOD_LABELS,
  TIME_PERIODS,
  VIEW_LABELS,
  VIEW_MODES,
  type TimePeriod,
  type ViewMode,
} from './view-settings';

const VIEW_ICONS: Record<ViewMode, ComponentType<{ className?: string }>> = {
  tiles: LayoutGrid,
  tree: ListTree,
  areas: Tags,
  alphabetical: SortAsc,
};

export interface ViewSelectorProps {
  period: TimePeriod;
  view: ViewMode;
  useAreas: boolean;
  onPeriodChange: (period: TimePeriod) => void;
  onViewChange: (view: ViewMode) => void;
}

type OpenMenu = 'period' | 'view' | null;

/** The pill at the right of the header: the period on the left half, the view on the right. */
export function ViewSelector({
  period,
  view,
  useAreas,
  onPeriodChange,
  onViewChange,
}: ViewSelectorProps) {
  const [open, setOpen] = useState<OpenMenu>(null);
  const root = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(null);
    };
    document.addEventListener('pointerdown', onPointerDown);
    return () => document.removeEventListener('pointerdown', onPointerDown);
  }, [open]);

  const views = VIEW_MODES.filter((mode) => mode !== 'areas' || useAreas);
  const ViewIcon = VIEW_ICONS[view];
  const half =
    'inline-flex h-full cursor-pointer items-center gap-1.5 px-3 text-sm font-medium transition-colors hover:bg-muted';

  return (
    <div ref={root} data-tour="view-selector" className="relative">
      <div className="flex h-9 items-stretch overflow-hidden rounded-full border bg-card shadow-xs">
        <button
          type="button"
          aria-haspopup="menu"
          aria-expanded={open === 'period'}
          aria-label={`Period: ${PERIOD_LABELS[period]}`}
          className={cn(half, 'pl-3.5', open === 'period' && 'bg-muted')}
          onClick={() => setOpen(open === 'period' ? null : 'period')}
        >
          <CalendarDays className="size-4 text-muted-foreground" aria-hidden="true" />
          {PERIOD_LABELS[period]}
          <ChevronDown className="size-3.5 text-muted-foreground" aria-hidden="true" />
        </button>
        <span aria-hidden="true" className="my-2 w-px bg-border" />
        <button
          type="button"
          aria-haspopup="menu"
          aria-expanded={open === 'view'}
          aria-label={`View: ${VIEW_LABELS[view]}`}
          className={cn(half, 'pr-3.5', open === 'view' && 'bg-muted')}
          onClick={() => setOpen(open === 'view' ? null : 'view')}
        >
          <ViewIcon className="size-4 text-muted-foreground" aria-hidden="true" />
          {VIEW_LABELS[view]}
          <ChevronDown className="size-3.5 text-muted-foreground" aria-hidden="true" />
        </button>
      </div>
      {open ? (
        <div
          role="menu"
          className={cn(
            'absolute top-full z-30 mt-1.5 flex min-w-36 flex-col gap-0.5 rounded-xl border bg-popover p-1 text-popover-foreground shadow-lg',
            open === 'period' ? 'left-0' : 'right-0',
          )}
        >
          {open === 'period'
            ? TIME_PERIODS.map((option) => (
                <MenuItem
                  key={option}
                  label={PERIOD_LABELS[option]}
                  selected={option === period}
                  onSelect={() => {
                    onPeriodChange(option);
                    setOpen(null);
                  }}
                />
              ))
            : views.map((option) => (
                <MenuItem
                  key={option}
                  label={VIEW_LABELS[option]}
                  Icon={VIEW_ICONS[option]}
                  selected={option === view}
                  onSelect={() => {
                    onViewChange(option);
                    setOpen(null);
                  }}
                />
              ))}
        </div>
      ) : null}
    </div>
  );
}

function MenuItem({
  label,
  Icon,
  selected,
  onSelect,
}: {
  label: string;
  Icon?: ComponentType<{ className?: string }>;
  selected: boolean;
  onSelect: () => void;
}) {
  return (
    <button
      type="button"
      role="menuitemradio"
      aria-checked={selected}
      onClick={onSelect}
      className={cn(
        'flex cursor-pointer items-center gap-2 rounded-lg px-2.5 py-1.5 text-left text-sm hover:bg-muted',
        selected && 'bg-muted font-semibold',
      )}
    >
      {Icon ? <Icon className="size-4 text-muted-foreground" /> : null}
      {label}
    </button>
  );
}
