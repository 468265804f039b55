import { CalendarDays, ChevronDown, LayoutGrid, ListTree, SortAsc, Tags } from 'lucide-react';
import type { ComponentType } from 'react';

import { cn } from '@/components/ui/cn';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuTrigger,
} from '@/components/ui/dropdown-menu';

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

/**
 * The pill at the right of the header: the period on the left half, the view on the right. Each
 * half opens a menu that takes the arrow keys, Enter and Escape, and gives focus back to its
 * half when it closes.
 */
export function ViewSelector({
  period,
  view,
  useAreas,
  onPeriodChange,
  onViewChange,
}: ViewSelectorProps) {
  const views = VIEW_MODES.filter((mode) => mode !== 'areas' || useAreas);
  const ViewIcon = VIEW_ICONS[view];
  const half =
    'inline-flex h-full cursor-pointer items-center gap-1.5 px-3 text-sm font-medium transition-colors hover:bg-muted focus-visible:bg-muted focus-visible:outline-none data-[state=open]:bg-muted';

  return (
    <div data-tour="view-selector" className="relative">
      <div className="flex h-9 items-stretch overflow-hidden rounded-full border bg-card shadow-xs focus-within:ring-2 focus-within:ring-ring/50">
        <DropdownMenu modal={false}>
          <DropdownMenuTrigger
            aria-label={`Period: ${PERIOD_LABELS[period]}`}
            className={cn(half, 'pl-3.5')}
          >
            <CalendarDays className="size-4 text-muted-foreground" aria-hidden="true" />
            {PERIOD_LABELS[period]}
            <ChevronDown className="size-3.5 text-muted-foreground" aria-hidden="true" />
          </DropdownMenuTrigger>
          <DropdownMenuContent align="start" className="min-w-36">
            <DropdownMenuRadioGroup
              value={period}
              onValueChange={(value) => onPeriodChange(value as TimePeriod)}
            >
              {TIME_PERIODS.map((option) => (
                <DropdownMenuRadioItem key={option} value={option}>
                  {PERIOD_LABELS[option]}
                </DropdownMenuRadioItem>
              ))}
            </DropdownMenuRadioGroup>
          </DropdownMenuContent>
        </DropdownMenu>
        <span aria-hidden="true" className="my-2 w-px bg-border" />
        <DropdownMenu modal={false}>
          <DropdownMenuTrigger
            aria-label={`View: ${VIEW_LABELS[view]}`}
            className={cn(half, 'pr-3.5')}
          >
            <ViewIcon className="size-4 text-muted-foreground" aria-hidden="true" />
            {VIEW_LABELS[view]}
            <ChevronDown className="size-3.5 text-muted-foreground" aria-hidden="true" />
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end" className="min-w-36">
            <DropdownMenuRadioGroup
              value={view}
              onValueChange={(value) => onViewChange(value as ViewMode)}
            >
              {views.map((option) => {
                const Icon = VIEW_ICONS[option];
                return (
                  <DropdownMenuRadioItem key={option} value={option} className="gap-2">
                    <Icon className="size-4 text-muted-foreground" aria-hidden="true" />
                    {VIEW_LABELS[option]}
                  </DropdownMenuRadioItem>
                );
              })}
            </DropdownMenuRadioGroup>
          </DropdownMenuContent>
        </DropdownMenu>
      </div>
    </div>
  );
}
