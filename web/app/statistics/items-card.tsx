import { ChevronDown, ChevronRight, List, ListTree } from 'lucide-react';
import {
  memo,
  startTransition,
  useCallback,
  useEffect,
  useMemo,
  useState,
  type KeyboardEvent,
} from 'react';

import { ActivityIcon } from '@/components/activity-icon';
import { afterNextFrame } from '@/components/ui/after-next-frame';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '@/components/ui/card';
import { cn } from '@/components/ui/cn';
import { SimpleTooltip } from '@/components/ui/tooltip';
import type {
  Activity,
  Area,
  StatisticsGroupBy,
  StatisticsItem,
  StatisticsResult,
} from '@/core/records';

import {
  barBackground,
  buildActivityTree,
  countLabel,
  flattenTree,
  formatDuration,
  formatPercent,
  itemColors,
  treeRowNote,
  type ActivityViewMode,
  type TreeRow,
} from './statistics-model';

/** What a row hands to the history dialog. */
export interface HistoryTarget {
  type: StatisticsGroupBy;
  id: number;
  name: string;
  icon: string | null;
  iconColor: string | null;
  colors: string[];
}

export interface ItemsCardProps {
  result: StatisticsResult;
  groupBy: StatisticsGroupBy;
  viewMode: ActivityViewMode;
  onViewModeChange: (mode: ActivityViewMode) => void;
  activities: readonly Activity[];
  areas: readonly Area[];
  onOpenHistory: (target: HistoryTarget) => void;
}

// A year lists a couple of hundred rows, most of them below the fold: the browser skips their
// style, layout and paint until they scroll near, keeping the last height it measured meanwhile.
// Only rows after the first batch: rows that may be in view would otherwise be laid out twice in
// the frame that first shows them (skipped, found visible, then laid out after all).
const offscreenRowClasses = '[content-visibility:auto] [contain-intrinsic-size:auto_3rem]';

const ROW_HEIGHT_REM = 3;
// At the default root font size of 16 px.
const ROW_HEIGHT_PX = ROW_HEIGHT_REM * 16;
const NO_ROWS: readonly never[] = [];

/**
 * Rows drawn with an answer at once: enough to fill a window of `viewportHeight` pixels even if
 * the list began at its top edge (it never begins higher), and one more for a row cut in half.
 * Every row drawn beyond those is styled and laid out in the very frame the answer waits for.
 */
export function firstRowCount(viewportHeight: number): number {
  const height = Number.isFinite(viewportHeight) && viewportHeight > 0 ? viewportHeight : 1600;
  return Math.ceil(height / ROW_HEIGHT_PX) + 1;
}

const windowFirstRows = () =>
  firstRowCount(typeof window === 'undefined' ? Number.NaN : window.innerHeight);

/**
 * The rows to draw now. A list for another period or grouping (`list` names it) draws its first
 * `first` rows at once and the rest once the frame showing them has been drawn, so a year's
 * couple of hundred rows hold back neither that frame nor the tasks right after it; a filler of
 * their height keeps the page from jumping meanwhile. A refreshed or collapsed list of the same
 * period is drawn whole, since someone may be looking at its lower rows.
 */
export function useProgressiveRows<T>(
  rows: readonly T[],
  list: string,
  first: number = windowFirstRows(),
): { shown: readonly T[]; pending: number } {
  // The list last drawn whole; a new one waits for its first frame.
  const [whole, setWhole] = useState<string | null>(null);
  const settled = whole === list;
  useEffect(() => {
    if (settled) return;
    // A transition: the couple of hundred rows are drawn in short slices that a click or a key
    // can interrupt, not in one long task.
    return afterNextFrame(() => startTransition(() => setWhole(list)));
  }, [settled, list]);
  const shown = settled ? rows : rows.slice(0, first);
  return { shown, pending: rows.length - shown.length };
}

function PendingRows({ count }: { count: number }) {
  if (count <= 0) return null;
  return <li aria-hidden="true" style={{ height: `${count * ROW_HEIGHT_REM}rem` }} />;
}

const rowClasses =
  'group relative flex w-full min-w-0 cursor-pointer flex-col gap-1.5 rounded-xl px-2 py-2 text-left transition-colors outline-none hover:bg-muted/60 focus-visible:ring-[3px] focus-visible:ring-ring/45';

function Bar({ percentage, colors }: { percentage: number; colors: readonly string[] }) {
  return (
    <div className="h-1.5 w-full overflow-hidden rounded-full bg-muted">
      <div
        className="h-full rounded-full"
        style={{
          width: `${Math.min(100, Math.max(0, percentage))}%`,
          background: barBackground(colors),
        }}
      />
    </div>
  );
}

// Rows redraw only when their own item changes, not on every redraw of the screen.
const FlatRow = memo(function FlatRow({
  item,
  index,
  firstRows,
  groupBy,
  onOpen,
}: {
  item: StatisticsItem;
  index: number;
  firstRows: number;
  groupBy: StatisticsGroupBy;
  onOpen: (target: HistoryTarget) => void;
}) {
  const colors = itemColors(item);
  return (
    <li className={index >= firstRows ? offscreenRowClasses : undefined}>
      <button
        type="button"
        data-testid="stats-row"
        data-item-id={item.id}
        className={rowClasses}
        onClick={() =>
          onOpen({
            type: groupBy,
            id: item.id,
            name: item.name,
            icon: item.icon ?? null,
            iconColor: item.icon_color ?? null,
            colors,
          })
        }
      >
        <span className="flex w-full items-center gap-2.5 text-sm">
          <ActivityIcon
            icon={item.icon}
            color={item.icon_color}
            view="statistics"
            fallbackColors={colors}
            size={16}
          />
          <span className="min-w-0 flex-1 truncate font-medium">{item.name}</span>
          <span data-slot="duration" className="tabular-nums">
            {formatDuration(item.minutes)}
          </span>
          <span className="w-14 text-right text-xs text-muted-foreground tabular-nums">
            {formatPercent(item.percentage)}
          </span>
        </span>
        <Bar percentage={item.percentage} colors={colors} />
      </button>
    </li>
  );
});

const TreeItem = memo(function TreeItem({
  row,
  index,
  firstRows,
  onToggle,
  onOpen,
}: {
  row: TreeRow;
  index: number;
  firstRows: number;
  onToggle: (id: number) => void;
  onOpen: (target: HistoryTarget) => void;
}) {
  const note = treeRowNote(row);
  const onKeyDown = (event: KeyboardEvent) => {
    if (!row.hasChildren) return;
    if (
      (event.key === 'ArrowLeft' && !row.collapsed) ||
      (event.key === 'ArrowRight' && row.collapsed)
    ) {
      event.preventDefault();
      onToggle(row.id);
    }
  };
  return (
    <li
      className={cn('flex items-start gap-1', index >= firstRows && offscreenRowClasses)}
      style={{ paddingLeft: row.depth * 12 }}
    >
      {row.hasChildren ? (
        <button
          type="button"
          aria-label={row.collapsed ? `Expand ${row.name}` : `Collapse ${row.name}`}
          aria-expanded={!row.collapsed}
          className="mt-2 inline-flex size-5 shrink-0 cursor-pointer items-center justify-center rounded text-muted-foreground outline-none hover:bg-muted hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/45"
          onClick={() => onToggle(row.id)}
        >
          {row.collapsed ? (
            <ChevronRight className="size-3.5" aria-hidden="true" />
          ) : (
            <ChevronDown className="size-3.5" aria-hidden="true" />
          )}
        </button>
      ) : (
        <span className="size-5 shrink-0" aria-hidden="true" />
      )}
      <button
        type="button"
        data-testid="stats-row"
        data-item-id={row.id}
        data-depth={row.depth}
        className={rowClasses}
        onClick={() =>
          onOpen({
            type: 'activity',
            id: row.id,
            name: row.name,
            icon: row.icon,
            iconColor: row.iconColor,
            colors: row.colors,
          })
        }
        onKeyDown={onKeyDown}
      >
        <span className="flex w-full items-center gap-2 text-sm">
          <ActivityIcon
            icon={row.icon}
            color={row.iconColor}
            view="statistics"
            fallbackColors={row.colors}
            size={16}
          />
          <span className="min-w-0 flex-1 truncate font-medium">{row.name}</span>
          {note ? (
            <span className="hidden text-xs text-muted-foreground sm:inline">{note}</span>
          ) : null}
          <span data-slot="duration" className="tabular-nums">
            {formatDuration(row.totalMinutes)}
          </span>
          <span className="w-14 text-right text-xs text-muted-foreground tabular-nums">
            {formatPercent(row.percentage)}
          </span>
        </span>
        <Bar percentage={row.percentage} colors={row.colors} />
      </button>
    </li>
  );
});

function ModeSwitch({
  mode,
  onChange,
}: {
  mode: ActivityViewMode;
  onChange: (mode: ActivityViewMode) => void;
}) {
  const options = [
    { value: 'flat' as const, label: 'Flat', tip: 'Flat list sorted by time', Icon: List },
    { value: 'tree' as const, label: 'Tree', tip: 'Tree view with hierarchy', Icon: ListTree },
  ];
  return (
    <div role="group" aria-label="List layout" className="flex rounded-lg bg-muted p-0.5">
      {options.map(({ value, label, tip, Icon }) => (
        <SimpleTooltip key={value} label={tip}>
          <button
            type="button"
            aria-pressed={mode === value}
            onClick={() => onChange(value)}
            className={cn(
              'inline-flex h-7 cursor-pointer items-center gap-1.5 rounded-md px-2.5 text-xs font-medium text-foreground/75 transition-colors outline-none focus-visible:ring-[3px] focus-visible:ring-ring/45',
              mode === value && 'bg-background text-foreground shadow-sm',
            )}
          >
            <Icon className="size-3.5" aria-hidden="true" />
            {label}
          </button>
        </SimpleTooltip>
      ))}
    </div>
  );
}

/**
 * The card "Activities" or "Areas": one row per item, or the activities as a tree. It draws
 * again only when its own props change, not on each redraw of the screen around it (the
 * session's and the timer's answers land beside the statistics at start-up).
 */
export const ItemsCard = memo(function ItemsCard({
  result,
  groupBy,
  viewMode,
  onViewModeChange,
  activities,
  areas,
  onOpenHistory,
}: ItemsCardProps) {
  const [collapsed, setCollapsed] = useState<ReadonlySet<number>>(() => new Set());
  const tree = groupBy === 'activity' && viewMode === 'tree';
  const treeRows = useMemo(
    () => (tree ? flattenTree(buildActivityTree(result, activities, areas), collapsed) : []),
    [tree, result, activities, areas, collapsed],
  );
  const count = tree ? treeRows.length : result.items.length;
  const list = `${groupBy} ${viewMode} ${result.period.start} ${result.period.end}`;
  // Read once: resizing the window later leaves the rows already drawn as they are.
  const [firstRows] = useState(windowFirstRows);
  const flatRows = useProgressiveRows(tree ? NO_ROWS : result.items, list, firstRows);
  const nestedRows = useProgressiveRows(treeRows, list, firstRows);

  const toggle = useCallback(
    (id: number) =>
      setCollapsed((current) => {
        const next = new Set(current);
        if (next.has(id)) next.delete(id);
        else next.add(id);
        return next;
      }),
    [],
  );

  return (
    <Card data-testid="stats-items">
      <CardHeader className="flex-row items-start justify-between gap-3">
        <div className="flex flex-col gap-1.5">
          <CardTitle>{groupBy === 'area' ? 'Areas' : 'Activities'}</CardTitle>
          <CardDescription data-testid="stats-count">{countLabel(count)}</CardDescription>
        </div>
        {groupBy === 'activity' ? <ModeSwitch mode={viewMode} onChange={onViewModeChange} /> : null}
      </CardHeader>
      <CardContent>
        {tree ? (
          <ul className="flex flex-col gap-0.5" data-slot="stats-tree">
            {nestedRows.shown.map((row, index) => (
              <TreeItem
                key={row.id}
                row={row}
                index={index}
                firstRows={firstRows}
                onToggle={toggle}
                onOpen={onOpenHistory}
              />
            ))}
            <PendingRows count={nestedRows.pending} />
          </ul>
        ) : (
          <ul className="flex flex-col gap-0.5">
            {flatRows.shown.map((item, index) => (
              <FlatRow
                key={item.id}
                item={item}
                index={index}
                firstRows={firstRows}
                groupBy={groupBy}
                onOpen={onOpenHistory}
              />
            ))}
            <PendingRows count={flatRows.pending} />
          </ul>
        )}
      </CardContent>
    </Card>
  );
});
