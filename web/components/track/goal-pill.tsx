import { Target, TrendingDown, TrendingUp } from 'lucide-react';
import { memo } from 'react';

import { cn } from '@/components/ui/cn';
import type { GoalType } from '@/core/records';

import { formatClock, formatGoalMinutes, type GoalProgress } from './goal';

/** Pill backgrounds: the status colour, faint enough to read the numbers over it. */
const PILL_FILL: Record<GoalProgress['status'], string> = {
  success: 'rgb(34 197 94 / 0.22)',
  warning: 'rgb(245 158 11 / 0.25)',
  danger: 'rgb(239 68 68 / 0.22)',
};

export function GoalTypeIcon({ goalType, className }: { goalType: GoalType; className?: string }) {
  const Icon = goalType === 'maximum' ? TrendingDown : goalType === 'minimum' ? TrendingUp : Target;
  return <Icon aria-hidden="true" className={cn('size-3 shrink-0', className)} />;
}

export interface GoalPillProps {
  totalSeconds: number;
  targetMinutes: number;
  goalType: GoalType;
  progress: GoalProgress;
}

/** A tracked total against the day's target, filled from the left as the goal gets closer. */
export const GoalPill = memo(function GoalPill({
  totalSeconds,
  targetMinutes,
  goalType,
  progress,
}: GoalPillProps) {
  return (
    <span
      data-slot="goal-pill"
      data-status={progress.status}
      className="relative inline-flex h-5 shrink-0 items-center gap-1 overflow-hidden rounded-full bg-muted px-2 text-xs font-medium tabular-nums text-foreground"
    >
      <span
        aria-hidden="true"
        className="absolute inset-y-0 left-0 transition-[width] duration-1000 ease-out"
        style={{
          width: `${Math.min(100, progress.fillPercent)}%`,
          background: PILL_FILL[progress.status],
        }}
      />
      <span className="relative inline-flex items-center gap-1">
        <GoalTypeIcon goalType={goalType} />
        <span>{formatClock(totalSeconds)}</span>
        <span className="text-muted-foreground">/</span>
        <span>{formatGoalMinutes(targetMinutes)}</span>
      </span>
    </span>
  );
});
