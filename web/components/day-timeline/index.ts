export { DayTimeline, type DayTimelineProps } from './day-timeline';
export {
  dayBounds,
  formatLength,
  formatLengthSeconds,
  instantMs,
  type DayBounds,
} from './timeline-model';
