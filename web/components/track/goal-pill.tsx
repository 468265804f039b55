import { Target, TrendingDown, TrendingUp } from 'lucide-react';
import { memo } from 'react';

import { cn } from '@/components/ui/cn';
import type { GoalType } from '@/core/records';

import { formatClock, formatGoalMinutes, type GoalProgress } from './goal';
import { TickingText } from './ticking-text';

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
  /** The total follows a running timer; its digits are then laid out on their own. */
  live?: boolean;
}

/** A tracked total against the day's target, filled from the left as the goal gets closer. */
export const GoalPill = memo(function GoalPill({
  totalSeconds,
  targetMinutes,
  goalType,
  progress,
  live = false,
}: GoalPillProps) {
  const clock = formatClock(totalSeconds);
  return (
    <span
      data-slot="goal-pill"
      data-status={progress.status}
      className="relative inline-flex h-5 shrink-0 items-center gap-1 overflow-hidden rounded-full bg-muted px-2 text-xs font-medium tabular-nums text-foreground"
    >
      {/* Scaled rather than sized, so moving it lays out nothing. A running total moves it a
          sliver every second: easing each step would keep the webview drawing all the time. */}
      <span
        aria-hidden="true"
        data-slot="goal-pill-fill"
        className={cn(
          'absolute inset-0 origin-left',
          !live && 'transition-transform duration-1000 ease-out',
        )}
        style={{
          transform: `scaleX(${Math.max(0, Math.min(100, progress.fillPercent)) / 100})`,
          background: PILL_FILL[progress.status],
        }}
      />
      <span className="relative inline-flex items-center gap-1">
        <GoalTypeIcon goalType={goalType} />
        {live ? <TickingText text={clock} /> : <span>{clock}</span>}
        <span className="text-muted-foreground">/</span>
        <span>{formatGoalMinutes(targetMinutes)}</span>
      </span>
    </span>
  );
});
