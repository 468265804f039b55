import { ChevronRight } from 'lucide-react';
import { memo, useCallback, useRef } from 'react';
import { Link } from 'react-router';

import { ActivityIcon } from '@/components/activity-icon';
import {
  toggleActivityTracking,
  useElapsedSeconds,
  useTimeTracking,
} from '@/components/time-tracking';
import {
  AreaStripe,
  areaStripeBackground,
  formatClock,
  GoalPill,
  goalProgress,
  goalTargetForDate,
  TickingText,
  TrackedTimeBadge,
  trackedTimeSeconds,
  useSteppedMotion,
} from '@/components/track';
import { Button } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import type { Activity, ActivityGoal, Area } from '@/core/records';

/** The one-click rule, as a callback that stays the same across renders. */
export function useActivate(): (activity: Activity) => void {
  const tracking = useTimeTracking();
  const latest = useRef(tracking);
  latest.current = tracking;
  return useCallback((activity: Activity) => {
    if (activity.trackable === false) return;
    void toggleActivityTracking(latest.current, activity.id);
  }, []);
}

export function RunningDot() {
  const motion = useSteppedMotion(true);
  return (
    <span
      aria-hidden="true"
      data-slot="running-dot"
      className={cn('relative flex size-2 shrink-0', motion.className)}
      style={motion.style}
    >
      <span className="track-ping absolute inline-flex size-full rounded-full bg-red-500 opacity-60" />
      <span className="relative inline-flex size-2 rounded-full bg-red-500" />
    </span>
  );
}

export interface ActivityRowProps {
  activity: Activity;
  parentName: string | null;
  areas: readonly Area[];
  useAreas: boolean;
  running: boolean;
  /** Start of the running entry, only for the running row. */
  start: string | null;
  onActivate: (activity: Activity) => void;
}

/** A row of the by-area and alphabetical views. */
export const ActivityRow = memo(function ActivityRow({
  activity,
  parentName,
  areas,
  useAreas,
  running,
  start,
  onActivate,
}: ActivityRowProps) {
  return (
    <li>
      <button
        type="button"
        data-activity-id={activity.id}
        data-running={running ? 'true' : undefined}
        onClick={() => onActivate(activity)}
        className={cn(
          'relative flex w-full cursor-pointer items-center gap-2.5 overflow-hidden rounded-lg py-2 pr-3 pl-4 text-left transition-colors hover:bg-muted/70',
          running && 'bg-red-50/70 dark:bg-red-950/25',
        )}
      >
        <AreaStripe background={areaStripeBackground(activity, areas, { running, useAreas })} />
        {running ? <RunningDot /> : null}
        <ActivityIcon icon={activity.icon} color={activity.icon_color} size={16} view="list" />
        <span className="flex min-w-0 flex-1 flex-col">
          {parentName ? (
            <span className="truncate text-[11px] leading-tight text-muted-foreground">
              {parentName}
            </span>
          ) : null}
          <span className="truncate text-sm font-medium">{activity.name}</span>
        </span>
        <TrackedTimeBadge
          serverSeconds={trackedTimeSeconds(activity.todayTrackedTime)}
          goal={activity.goal}
          running={running}
          start={start}
        />
      </button>
    </li>
  );
});

/** A group's total; only the group holding the running activity follows the clock. */
export const GroupTotal = memo(function GroupTotal({
  serverSeconds,
  runningShare,
  start,
}: {
  serverSeconds: number;
  /** Per cent of the running activity's time that counts here; null when it is not here. */
  runningShare: number | null;
  start: string | null;
}) {
  const elapsed = useElapsedSeconds(start, runningShare !== null);
  const total =
    serverSeconds + (runningShare === null ? 0 : Math.round((elapsed * runningShare) / 100));
  if (total <= 0) return null;
  return (
    <span
      data-slot="group-total"
      className="text-xs font-medium tabular-nums text-muted-foreground"
    >
      {runningShare === null ? formatClock(total) : <TickingText text={formatClock(total)} />}
    </span>
  );
});

/** The time of a tree node: its subtree's total, live while something in it runs. */
export const TreeTime = memo(function TreeTime({
  totalSeconds,
  running,
  start,
  goal,
}: {
  totalSeconds: number;
  running: boolean;
  start: string | null;
  goal: ActivityGoal | null | undefined;
}) {
  const elapsed = useElapsedSeconds(start, running);
  const total = totalSeconds + (running ? elapsed : 0);
  const target = goal ? goalTargetForDate(goal, new Date()) : null;
  if (goal && target !== null) {
    return (
      <GoalPill
        totalSeconds={total}
        targetMinutes={target}
        goalType={goal.goalType}
        progress={goalProgress(total / 60, target, goal.goalType)}
        live={running}
      />
    );
  }
  if (total <= 0) return null;
  return (
    <span
      data-slot="tracked-time"
      className="shrink-0 text-xs font-medium tabular-nums text-muted-foreground"
    >
      {running ? <TickingText text={formatClock(total)} /> : formatClock(total)}
    </span>
  );
});

export function TreeChevron({
  expanded,
  onToggle,
  label,
}: {
  expanded: boolean;
  onToggle: () => void;
  label: string;
}) {
  return (
    <button
      type="button"
      aria-label={expanded ? `Collapse ${label}` : `Expand ${label}`}
      aria-expanded={expanded}
      data-slot="tree-chevron"
      onClick={onToggle}
      className="-ml-1 inline-flex size-5 shrink-0 cursor-pointer items-center justify-center rounded text-muted-foreground hover:bg-muted focus-visible:outline-2 focus-visible:outline-ring"
    >
      <ChevronRight
        aria-hidden="true"
        className={cn('size-4 transition-transform', expanded && 'rotate-90')}
      />
    </button>
  );
}

export function EmptyActivities() {
  return (
    <div className="flex flex-col items-center gap-3 py-12 text-sm text-muted-foreground">
      <p>No activities yet.</p>
      <Button asChild variant="outline" size="sm">
        <Link to="/settings/activities">Create Activity</Link>
      </Button>
    </div>
  );
}
