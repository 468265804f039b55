export {
  DEFAULT_PERIOD_MODES,
  PERIOD_MODE_HINTS,
  PERIOD_MODE_LABELS,
  PeriodLabel,
  PeriodNavigator,
  type PeriodMode,
  type PeriodNavigatorProps,
} from './period-navigator';
