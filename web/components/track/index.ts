export {
  AreaStripe,
  areaStripeBackground,
  RUNNING_STRIPE_COLOR,
  UNKNOWN_AREA_COLOR,
} from './area-stripe';
export {
  formatClock,
  formatGoalMinutes,
  formatTrackedDuration,
  GOAL_COLORS,
  goalProgress,
  goalTargetForDate,
  type GoalProgress,
  type GoalStatus,
} from './goal';
export { GoalPill, GoalTypeIcon, type GoalPillProps } from './goal-pill';
export {
  REDUCED_ANIMATIONS_CLASS,
  REDUCED_ANIMATIONS_KEY,
  useReducedAnimations,
  useReducedAnimationsFlag,
  type ReducedAnimations,
} from './reduced-animations';
export {
  advanceTrackedTime,
  INITIAL_TRACKED_TIME,
  MIN_FROZEN_SECONDS,
  runningStart,
  trackedTimeSeconds,
  useTrackedSeconds,
  type TrackedTimeInput,
  type TrackedTimeState,
  type UseTrackedSecondsOptions,
} from './tracked-time';
export { TickingText, tickingShape } from './ticking-text';
export {
  TrackedTimeBadge,
  TrackedTimeDisplay,
  type TrackedTimeBadgeProps,
} from './tracked-time-badge';
export {
  MOTION_STEP_MS,
  MOTION_STEP_OFFSET_MS,
  stepPhaseMs,
  STEPPED_MOTION_CLASS,
  useSteppedMotion,
  type SteppedMotion,
} from './stepped-motion';
