export {
  ActivityFormDialog,
  type ActivityFormDialogProps,
  type ActivityFormMode,
} from './activity-form';
export { AreaSplitRing, type AreaSplitRingProps } from './area-split-ring';
export { equalSplit, redistribute } from './area-split';
export { descendantIds } from './form-model';
export { FILL_SAMPLE_EVENT } from './form-tour';
export { formatDuration, formatGoalSummary, WEEKDAYS } from './goal-text';
