import { Clock, PencilLine } from 'lucide-react';
import { memo } from 'react';

import { ActivityIcon } from '@/components/activity-icon';
import { Badge } from '@/components/ui/badge';
import { cn } from '@/components/ui/cn';
import { formatTime } from '@/core/calendar';

import { formatSeconds, type ActivityGroup, type DayRow } from './history-model';

function RowIcon({ icon, color }: { icon: string | null; color: string | null }) {
  return (
    <span className="flex size-6 shrink-0 items-center justify-center">
      <ActivityIcon icon={icon} color={color} size={18} view="compact" />
    </span>
  );
}

/**
 * One entry in a week or month list, with the way back to the day view. A month's lists are
 * drawn afresh for every day that arrives and, with a running entry, every second: a row whose
 * entry and length stayed the same is not drawn again.
 */
export const EntryRow = memo(
  EntryRowView,
  (a, b) =>
    a.row.entry === b.row.entry &&
    a.row.seconds === b.row.seconds &&
    a.row.day === b.row.day &&
    a.onEdit === b.onEdit,
);

function EntryRowView({ row, onEdit }: { row: DayRow; onEdit: (row: DayRow) => void }) {
  const { entry } = row;
  const running = entry.end_time === null;
  const from = entry.today_start_time ?? entry.start_time;
  return (
    <li
      data-slot="history-entry"
      data-entry-id={entry.id}
      className="flex items-center gap-3 rounded-lg px-2 py-1.5 hover:bg-muted/60"
    >
      <RowIcon icon={entry.activity_icon} color={entry.activity_icon_color} />
      <span className={cn('min-w-0 flex-1 truncate text-sm', running && 'font-medium')}>
        {entry.activity_name}
      </span>
      <span className="text-xs text-muted-foreground tabular-nums">
        {formatTime(from)} –{' '}
        {running ? (
          <span className="text-primary">now</span>
        ) : entry.end_time ? (
          formatTime(entry.end_time)
        ) : (
          '—'
        )}
      </span>
      <span className="flex w-24 items-center justify-end gap-1 text-sm tabular-nums">
        {running ? (
          <Clock className="size-3.5 animate-pulse text-primary" aria-hidden="true" />
        ) : null}
        <span data-slot="entry-duration">{formatSeconds(row.seconds)}</span>
      </span>
      <button
        type="button"
        title="Edit in day view"
        aria-label="Edit in day view"
        onClick={() => onEdit(row)}
        className="inline-flex size-7 cursor-pointer items-center justify-center rounded-md text-muted-foreground outline-none hover:bg-muted hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/45"
      >
        <PencilLine className="size-3.5" aria-hidden="true" />
      </button>
    </li>
  );
}

export function GroupRow({ group }: { group: ActivityGroup }) {
  return (
    <li data-slot="history-group" className="flex items-center gap-3 rounded-lg px-2 py-1.5">
      <RowIcon icon={group.icon} color={group.iconColor} />
      <span className={cn('min-w-0 flex-1 truncate text-sm', group.running && 'font-medium')}>
        {group.name}
        {group.count > 1 ? (
          <span className="ml-1.5 text-xs text-muted-foreground">× {group.count}</span>
        ) : null}
      </span>
      <span className="text-sm tabular-nums">{formatSeconds(group.seconds)}</span>
    </li>
  );
}

export function TodayBadge({ label = 'Today' }: { label?: string }) {
  return (
    <Badge variant="secondary" className="text-[10px]">
      {label}
    </Badge>
  );
}

export function Muted({ children }: { children: string }) {
  return <p className="px-2 py-2 text-sm text-muted-foreground">{children}</p>;
}
