export { IdleDialog } from './idle-dialog';
export { IdleThresholdSelect, useIdleDetectionAvailable } from './idle-threshold-select';
export { TraySync } from './tray-sync';
