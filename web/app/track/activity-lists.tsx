import { useEffect, useMemo, useState, type ReactNode } from 'react';

import { ActivityIcon } from '@/components/activity-icon';
import { runningStart } from '@/components/track';
import { cn } from '@/components/ui/cn';
import type { Activity, Area, TimeEntry } from '@/core/records';

import {
  ActivityRow,
  EmptyActivities,
  GroupTotal,
  RunningDot,
  TreeChevron,
  TreeTime,
  useActivate,
} from './list-rows';
import { buildActivityTree, groupAlphabetically, groupByArea, type TreeNode } from './list-views';
import { readCollapsedNodes, writeCollapsedNodes } from './view-settings';

export interface ListViewProps {
  activities: readonly Activity[];
  areas: readonly Area[];
  useAreas: boolean;
  currentEntry: TimeEntry | null;
}

function useParentNames(activities: readonly Activity[]): Map<number, string> {
  return useMemo(
    () => new Map(activities.map((activity) => [activity.id, activity.name])),
    [activities],
  );
}

function GroupHeader({
  color,
  name,
  children,
}: {
  color: string;
  name: string;
  children?: ReactNode;
}) {
  return (
    <div className="flex items-center gap-2 px-1 pb-1 text-[11px] font-semibold tracking-wider text-muted-foreground uppercase">
      <span
        aria-hidden="true"
        className="size-2 shrink-0 rounded-full"
        style={{ background: color }}
      />
      <span className="flex-1 truncate">{name}</span>
      {children}
    </div>
  );
}

export function AreaListView({ activities, areas, useAreas, currentEntry }: ListViewProps) {
  const onActivate = useActivate();
  const groups = useMemo(() => groupByArea(activities, areas), [activities, areas]);
  const parentNames = useParentNames(activities);
  const runningId = currentEntry?.activity_id ?? null;
  const start = runningStart(currentEntry);
  if (groups.length === 0) return <EmptyActivities />;
  return (
    <div className="flex flex-col gap-5" data-view="areas">
      {groups.map((group) => {
        const runningRow = group.rows.find((row) => row.activity.id === runningId);
        return (
          <section key={group.areaId ?? 'unassigned'} aria-label={group.name}>
            <GroupHeader color={group.color} name={group.name}>
              <GroupTotal
                serverSeconds={group.serverSeconds}
                runningShare={runningRow ? runningRow.percentage : null}
                start={runningRow ? start : null}
              />
            </GroupHeader>
            <ActivityRows
              activities={group.rows.map(({ activity }) => activity)}
              parentNames={parentNames}
              areas={areas}
              useAreas={useAreas}
              runningId={runningId}
              start={start}
              onActivate={onActivate}
            />
          </section>
        );
      })}
    </div>
  );
}

/** One group's rows; only the running row gets a start, so only it follows the clock. */
function ActivityRows({
  activities,
  parentNames,
  runningId,
  start,
  ...row
}: {
  activities: readonly Activity[];
  parentNames: ReadonlyMap<number, string>;
  areas: ListViewProps['areas'];
  useAreas: boolean;
  runningId: number | null;
  start: ReturnType<typeof runningStart>;
  onActivate: ReturnType<typeof useActivate>;
}) {
  return (
    <ul className="flex flex-col gap-0.5">
      {activities.map((activity) => {
        const running = activity.id === runningId;
        return (
          <ActivityRow
            key={activity.id}
            activity={activity}
            parentName={
              activity.parent_id === null ? null : (parentNames.get(activity.parent_id) ?? null)
            }
            running={running}
            start={running ? start : null}
            {...row}
          />
        );
      })}
    </ul>
  );
}

export function AlphabeticalListView({ activities, areas, currentEntry }: ListViewProps) {
  const onActivate = useActivate();
  const groups = useMemo(() => groupAlphabetically(activities), [activities]);
  const parentNames = useParentNames(activities);
  const runningId = currentEntry?.activity_id ?? null;
  const start = runningStart(currentEntry);
  if (groups.length === 0) return <EmptyActivities />;
  return (
    <div className="flex flex-col gap-4" data-view="alphabetical">
      {groups.map((group) => (
        <section key={group.letter} aria-label={group.letter}>
          <div className="px-1 pb-1 text-xs font-bold text-muted-foreground">{group.letter}</div>
          <ActivityRows
            activities={group.activities}
            parentNames={parentNames}
            areas={areas}
            // Only the by-area view paints area colours; here the stripe marks the running row.
            useAreas={false}
            runningId={runningId}
            start={start}
            onActivate={onActivate}
          />
        </section>
      ))}
    </div>
  );
}

export function TreeListView({ activities, currentEntry }: ListViewProps) {
  const onActivate = useActivate();
  const runningId = currentEntry?.activity_id ?? null;
  const start = runningStart(currentEntry);
  const tree = useMemo(() => buildActivityTree(activities, runningId), [activities, runningId]);
  const [collapsed, setCollapsed] = useState(readCollapsedNodes);
  const [touched, setTouched] = useState(false);

  useEffect(() => {
    if (touched) writeCollapsedNodes(collapsed);
  }, [collapsed, touched]);

  const toggle = (id: number) => {
    setTouched(true);
    setCollapsed((previous) => {
      const next = new Set(previous);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  };

  if (activities.length === 0) return <EmptyActivities />;

  const rows: ReactNode[] = [];
  const walk = (node: TreeNode) => {
    const { activity } = node;
    const hasChildren = node.children.length > 0;
    const expanded = !collapsed.has(activity.id);
    const trackable = activity.trackable !== false;
    const disabled = !trackable && !hasChildren;
    const running = activity.id === runningId;
    rows.push(
      <li key={activity.id} style={{ paddingLeft: node.depth * 20 }}>
        {/* The chevron and the row's own button sit side by side: a button never holds another. */}
        <div
          className={cn(
            'relative flex min-h-9 items-center gap-2 overflow-hidden rounded-lg pl-3 transition-colors focus-within:ring-2 focus-within:ring-ring/50',
            trackable && 'hover:bg-muted/70',
            !trackable && hasChildren && 'text-muted-foreground',
            disabled && 'opacity-50',
            running && 'bg-red-50/70 dark:bg-red-950/25',
          )}
        >
          <span
            aria-hidden="true"
            className="pointer-events-none absolute inset-y-0 left-0 w-[3px]"
            style={{ background: running ? '#ef4444' : 'transparent' }}
          />
          {hasChildren ? (
            <TreeChevron
              expanded={expanded}
              onToggle={() => toggle(activity.id)}
              label={activity.name}
            />
          ) : (
            <span className="w-4 shrink-0" />
          )}
          <button
            type="button"
            tabIndex={disabled ? -1 : 0}
            aria-disabled={disabled || !trackable || undefined}
            data-activity-id={activity.id}
            data-running={running ? 'true' : undefined}
            data-kind={trackable ? 'trackable' : hasChildren ? 'folder' : 'disabled'}
            onClick={() => {
              if (trackable) onActivate(activity);
            }}
            className={cn(
              'flex min-w-0 flex-1 items-center gap-2 self-stretch py-1.5 pr-3 text-left focus-visible:outline-none',
              trackable && 'cursor-pointer',
              !trackable && hasChildren && 'cursor-default',
              disabled && 'cursor-not-allowed',
            )}
          >
            {running ? <RunningDot /> : null}
            <ActivityIcon icon={activity.icon} color={activity.icon_color} size={16} view="list" />
            <span
              className={cn(
                'min-w-0 flex-1 truncate',
                node.depth === 0
                  ? 'text-sm font-semibold'
                  : node.depth === 1
                    ? 'text-sm'
                    : 'text-[13px]',
                !trackable && hasChildren && 'italic',
              )}
            >
              {activity.name}
            </span>
            <TreeTime
              totalSeconds={node.totalSeconds}
              running={node.containsRunning}
              start={node.containsRunning ? start : null}
              goal={activity.goal}
            />
          </button>
        </div>
      </li>,
    );
    if (hasChildren && expanded) node.children.forEach(walk);
  };
  tree.forEach(walk);

  return (
    <ul className="flex flex-col gap-0.5" data-view="tree">
      {rows}
    </ul>
  );
}
