import { memo, useState } from 'react';

import { AreaSplitRing, formatGoalSummary } from '@/components/activity-form';
import { ActivityIcon } from '@/components/activity-icon';
import { buttonVariants } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from '@/components/ui/dropdown-menu';
import type { Activity, Area } from '@/core/records';

import { INDENT_PX } from './tree-model';
import './tree.css';

/** Every row has this height, so a drag can tell the row under the pointer by arithmetic. */
export const ROW_HEIGHT_PX = 48;

export interface RowActions {
  onToggle: (id: number) => void;
  onAddChild: (activity: Activity) => void;
  onEdit: (activity: Activity) => void;
  onDelete: (activity: Activity) => void;
}

// Worked out once: hundreds of rows each merging class lists would cost more than they draw.
const menuButtonClasses = cn(
  buttonVariants({ variant: 'ghost', size: 'icon' }),
  'size-8 shrink-0 text-muted-foreground hover:text-foreground data-[state=open]:bg-muted',
);

// Made once and shared by every row.
const GRIP = <span aria-hidden="true" className="tree-glyph tree-glyph-grip" />;
const ELLIPSIS = <span aria-hidden="true" className="tree-glyph tree-glyph-ellipsis" />;
const CLOCK = <span aria-hidden="true" className="tree-glyph tree-glyph-clock" />;

/**
 * The row's menu. A tree holds hundreds of rows, so a row starts with a plain button and mounts
 * the menu itself on first use; from then on the menu's own trigger takes over.
 */
function RowMenu({ activity, actions }: { activity: Activity; actions: RowActions }) {
  const [armed, setArmed] = useState(false);
  const [open, setOpen] = useState(false);
  const label = `Actions for ${activity.name}`;
  if (!armed) {
    return (
      <button
        type="button"
        aria-label={label}
        aria-haspopup="menu"
        className={menuButtonClasses}
        onClick={() => {
          setArmed(true);
          setOpen(true);
        }}
      >
        {ELLIPSIS}
      </button>
    );
  }
  return (
    <DropdownMenu open={open} onOpenChange={setOpen}>
      <DropdownMenuTrigger asChild>
        <button type="button" aria-label={label} className={menuButtonClasses}>
          {ELLIPSIS}
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuItem onSelect={() => actions.onAddChild(activity)}>Add Child</DropdownMenuItem>
        <DropdownMenuItem onSelect={() => actions.onEdit(activity)}>Edit</DropdownMenuItem>
        <DropdownMenuItem destructive onSelect={() => actions.onDelete(activity)}>
          Delete
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export interface TreeRowBodyProps {
  activity: Activity;
  areas: readonly Area[];
  useAreas: boolean;
  hasChildren: boolean;
  collapsed: boolean;
  /** The drag overlay's copy: no menu, no chevron action. */
  overlay?: boolean;
  actions: RowActions;
}

/** What a row shows, between the indentation and the row's end. */
export function TreeRowBody({
  activity,
  areas,
  useAreas,
  hasChildren,
  collapsed,
  overlay = false,
  actions,
}: TreeRowBodyProps) {
  const showRing = useAreas && (activity.assignments?.length ?? 0) > 0;
  return (
    <>
      <button
        type="button"
        data-drag-handle=""
        aria-label={`Drag ${activity.name}`}
        aria-roledescription="sortable"
        className="flex size-7 shrink-0 cursor-grab touch-none items-center justify-center rounded-md text-muted-foreground outline-none hover:bg-muted hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/45 active:cursor-grabbing"
      >
        {GRIP}
      </button>
      {hasChildren ? (
        <button
          type="button"
          aria-label={collapsed ? `Expand ${activity.name}` : `Collapse ${activity.name}`}
          aria-expanded={!collapsed}
          onClick={overlay ? undefined : () => actions.onToggle(activity.id)}
          className="flex size-6 shrink-0 cursor-pointer items-center justify-center rounded-md text-muted-foreground hover:bg-muted hover:text-foreground"
        >
          <span
            aria-hidden="true"
            className={
              collapsed
                ? 'tree-glyph tree-glyph-chevron transition-transform'
                : 'tree-glyph tree-glyph-chevron rotate-90 transition-transform'
            }
          />
        </button>
      ) : (
        <span aria-hidden="true" className="size-6 shrink-0" />
      )}
      <span className="flex size-6 shrink-0 items-center justify-center">
        <ActivityIcon icon={activity.icon} color={activity.icon_color} size={18} view="tree" />
      </span>
      <span
        className={
          activity.trackable === false
            ? 'min-w-0 flex-1 truncate text-sm font-medium text-muted-foreground'
            : 'min-w-0 flex-1 truncate text-sm font-medium'
        }
        data-slot="activity-name"
      >
        {activity.name}
      </span>
      {activity.goal ? (
        <span
          data-slot="goal-chip"
          className="hidden shrink-0 items-center gap-1 rounded-full bg-muted px-2 py-0.5 text-xs font-medium text-foreground/75 tabular-nums md:inline-flex"
        >
          {CLOCK}
          {formatGoalSummary(activity.goal)}
        </span>
      ) : null}
      {showRing ? (
        <span className="hidden md:inline-flex">
          <AreaSplitRing assignments={activity.assignments} areas={areas} size={24} />
        </span>
      ) : null}
      {overlay ? (
        <span aria-hidden="true" className="size-8 shrink-0" />
      ) : (
        <RowMenu activity={activity} actions={actions} />
      )}
    </>
  );
}

export interface TreeRowProps extends Omit<TreeRowBodyProps, 'overlay'> {
  depth: number;
  first: boolean;
  /** The dragged row's place in the list: a dashed "Drop here" slot. */
  placeholder: boolean;
}

/** One row of the activity tree; rows whose props did not change never render again. */
export const TreeRow = memo(function TreeRow({ depth, first, placeholder, ...body }: TreeRowProps) {
  return (
    <li
      data-activity-id={body.activity.id}
      data-depth={depth}
      data-tour={first ? 'activity-item' : undefined}
      className="tree-row flex items-stretch"
      style={{ height: ROW_HEIGHT_PX, paddingLeft: depth * INDENT_PX }}
    >
      {placeholder ? (
        <div
          data-slot="drop-placeholder"
          className="my-1 flex flex-1 items-center rounded-lg border-2 border-dashed border-primary/50 bg-primary/5 px-3 text-sm text-muted-foreground"
        >
          Drop here
        </div>
      ) : (
        <div className="my-0.5 flex min-w-0 flex-1 items-center gap-1.5 rounded-lg px-1.5 transition-colors hover:bg-muted/60">
          <TreeRowBody {...body} />
        </div>
      )}
    </li>
  );
});
// Named for the benchmark's count of re-rendered rows, which reads a production build.
TreeRow.displayName = 'TreeRow';
