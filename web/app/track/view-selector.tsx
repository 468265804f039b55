import {
  CalendarDays,
  ChevronDown,
  LayoutGrid,
  ListTree,
  SortAsc,
  Tags,
  type LucideIcon,
} from 'lucide-react';
import { useState, type KeyboardEvent, type PointerEvent } from 'react';

import { lazyPart, useLazyPart } from '@/components/lazy-part';
import { cn } from '@/components/ui/cn';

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

/** The menus open only on a click, so their kit stays out of the screen's first load. */
export const selectorMenuPart = lazyPart(() => import('./view-menu'));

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

/** The keys that open a menu from its trigger. */
const OPENING_KEYS = new Set(['Enter', ' ', 'ArrowDown', 'ArrowUp']);

/**
 * One half of the pill: a trigger showing the current choice and a menu of the options. Until
 * the menu's module has arrived a stand-in button with the same face holds its place; a click
 * or key on it fetches the module and opens the menu as soon as it is there.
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
  const [openAtMount, setOpenAtMount] = useState<'pointer' | 'keyboard' | null>(null);
  const menu = useLazyPart(selectorMenuPart, openAtMount !== null);
  const TriggerIcon = triggerIcon;
  const label = `${name}: ${labels[value]}`;
  const face = (
    <>
      <TriggerIcon className="size-4 text-muted-foreground" aria-hidden="true" />
      {labels[value]}
      <ChevronDown className="size-3.5 text-muted-foreground" aria-hidden="true" />
    </>
  );

  if (menu) {
    return (
      <menu.SelectorMenu
        label={label}
        value={value}
        options={options}
        labels={labels}
        optionIcons={optionIcons}
        align={align}
        className={cn(HALF_CLASSES, className)}
        face={face}
        openAtMount={openAtMount}
        onChange={onChange}
      />
    );
  }
  return (
    <button
      type="button"
      aria-label={label}
      aria-haspopup="menu"
      aria-expanded={false}
      data-state={openAtMount ? 'open' : 'closed'}
      className={cn(HALF_CLASSES, className)}
      // Like the menu's own trigger: a press opens it, not the release.
      onPointerDown={(event: PointerEvent) => {
        if (event.button === 0 && !event.ctrlKey) setOpenAtMount('pointer');
      }}
      onKeyDown={(event: KeyboardEvent) => {
        if (!OPENING_KEYS.has(event.key)) return;
        event.preventDefault();
        setOpenAtMount('keyboard');
      }}
    >
      {face}
    </button>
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
