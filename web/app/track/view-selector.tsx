import {
  CalendarDays,
  ChevronDown,
  LayoutGrid,
  ListTree,
  SortAsc,
  Tags,
  type LucideIcon,
} from 'lucide-react';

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

const VIEW_ICONS: Record<ViewMode, LucideIcon> = {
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

type Icon = LucideIcon;

const HALF_CLASSES =
  'inline-flex h-full cursor-pointer items-center gap-1.5 px-3 text-sm font-medium transition-colors hover:bg-muted focus-visible:bg-muted focus-visible:outline-none data-[state=open]:bg-muted';

/**
 * One half of the pill: a trigger showing the current choice and a menu of the options. The
 * menu takes the arrow keys, Enter and Escape, and gives focus back to its trigger on closing.
 */
function SelectorHalf<T extends string>({
  name,
  value,
  options,
  labels,
  triggerIcon,
  optionIcons,
  align,
  className,
  onChange,
}: {
  name: string;
  value: T;
  options: readonly T[];
  labels: Record<T, string>;
  triggerIcon: Icon;
  optionIcons?: Record<T, Icon>;
  align: 'start' | 'end';
  className: string;
  onChange: (value: T) => void;
}) {
  const TriggerIcon = triggerIcon;
  return (
    <DropdownMenu modal={false}>
      <DropdownMenuTrigger
        aria-label={`${name}: ${labels[value]}`}
        className={cn(HALF_CLASSES, className)}
      >
        <TriggerIcon className="size-4 text-muted-foreground" aria-hidden="true" />
        {labels[value]}
        <ChevronDown className="size-3.5 text-muted-foreground" aria-hidden="true" />
      </DropdownMenuTrigger>
      <DropdownMenuContent align={align} className="min-w-36">
        <DropdownMenuRadioGroup value={value} onValueChange={(next) => onChange(next as T)}>
          {options.map((option) => {
            const OptionIcon: Icon | undefined = optionIcons?.[option];
            return (
              <DropdownMenuRadioItem key={option} value={option} className="gap-2">
                {OptionIcon ? (
                  <OptionIcon className="size-4 text-muted-foreground" aria-hidden="true" />
                ) : null}
                {labels[option]}
              </DropdownMenuRadioItem>
            );
          })}
        </DropdownMenuRadioGroup>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

/** The pill at the right of the header: the period on the left half, the view on the right. */
export function ViewSelector({
  period,
  view,
  useAreas,
  onPeriodChange,
  onViewChange,
}: ViewSelectorProps) {
  const views = VIEW_MODES.filter((mode) => mode !== 'areas' || useAreas);
  return (
    <div data-tour="view-selector" className="relative">
      <div className="flex h-9 items-stretch overflow-hidden rounded-full border bg-card shadow-xs focus-within:ring-2 focus-within:ring-ring/50">
        <SelectorHalf
          name="Period"
          value={period}
          options={TIME_PERIODS}
          labels={PERIOD_LABELS}
          triggerIcon={CalendarDays}
          align="start"
          className="pl-3.5"
          onChange={onPeriodChange}
        />
        <span aria-hidden="true" className="my-2 w-px bg-border" />
        <SelectorHalf
          name="View"
          value={view}
          options={views}
          labels={VIEW_LABELS}
          triggerIcon={VIEW_ICONS[view]}
          optionIcons={VIEW_ICONS}
          align="end"
          className="pr-3.5"
          onChange={onViewChange}
        />
      </div>
    </div>
  );
}
