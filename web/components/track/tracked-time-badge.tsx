import { memo } from 'react';

import type { ActivityGoal } from '@/core/records';

import { formatTrackedDuration, goalProgress, goalTargetForDate } from './goal';
import { GoalPill } from './goal-pill';
import { TickingText } from './ticking-text';
import { useTrackedSeconds } from './tracked-time';

export interface TrackedTimeBadgeProps {
  /** The activity's total from the server (`todayTrackedTime`), in seconds. */
  serverSeconds: number;
  goal: ActivityGoal | null | undefined;
  running: boolean;
  /** Start of the running entry, when this activity runs. */
  start?: string | null;
}

/** The time at the right of a list row: a goal pill when today has a target, else the total. */
export const TrackedTimeBadge = memo(function TrackedTimeBadge({
  serverSeconds,
  goal,
  running,
  start,
}: TrackedTimeBadgeProps) {
  const total = useTrackedSeconds({ serverSeconds, running, start, followDay: true });
  return <TrackedTimeDisplay totalSeconds={total} goal={goal} live={running} />;
});

/** Shows a total as a goal pill when the goal has a target today, else as "1h 0m 5s". */
export function TrackedTimeDisplay({
  totalSeconds,
  goal,
  live = false,
}: {
  totalSeconds: number;
  goal: ActivityGoal | null | undefined;
  /** The total follows a running timer. */
  live?: boolean;
}) {
  const target = goal ? goalTargetForDate(goal, new Date()) : null;
  if (goal && target !== null) {
    return (
      <GoalPill
        totalSeconds={totalSeconds}
        targetMinutes={target}
        goalType={goal.goalType}
        progress={goalProgress(totalSeconds / 60, target, goal.goalType)}
        live={live}
      />
    );
  }
  if (totalSeconds <= 0) return null;
  const text = formatTrackedDuration(totalSeconds);
  return (
    <span
      data-slot="tracked-time"
      className="shrink-0 text-xs font-medium tabular-nums text-muted-foreground"
    >
      {live ? <TickingText text={text} /> : text}
    </span>
  );
}
