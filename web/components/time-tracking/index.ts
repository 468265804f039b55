export { haptics, HAPTIC_PATTERNS, type HapticPulse } from './haptics';
export { elapsedSeconds, useElapsedSeconds, useSharedNow } from './shared-clock';
export {
  TimeTrackingProvider,
  useTimeTracking,
  type TimeTrackingContextValue,
} from './time-tracking-provider';
export { toggleActivityTracking } from './tracking-rule';
