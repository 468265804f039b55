import { lazyPart, useLazyPart } from '@/components/lazy-part';
import { useSharedNow } from '@/components/time-tracking';
import { Card } from '@/components/ui/card';
import { cn } from '@/components/ui/cn';
import { LoadingState } from '@/components/ui/spinner';
import { formatLongDate, formatWeekdayLong, toDayKey } from '@/core/calendar';
import type { Activity, Area, TimeEntry } from '@/core/records';

import { AlphabeticalListView, AreaListView, TreeListView } from './activity-lists';
import { FullscreenButton } from './fullscreen-layer';
import { TilesView } from './tiles-view';
import type { TimePeriod, ViewMode } from './view-settings';

export interface ActivitiesPanelProps {
  activities: readonly Activity[];
  /** The period's figures are loading: the view dims. */
  loading: boolean;
  areas: readonly Area[];
  view: ViewMode;
  period: TimePeriod;
  useAreas: boolean;
  currentEntry: TimeEntry | null;
  fullscreen: boolean;
  onToggleFullscreen: () => void;
}

/** The chosen view of the activities, in a card with the fullscreen button. */
export function ActivitiesPanel({
  activities,
  loading,
  areas,
  view,
  period,
  useAreas,
  currentEntry,
  fullscreen,
  onToggleFullscreen,
}: ActivitiesPanelProps) {
  const listProps = { activities, areas, useAreas, currentEntry };
  const content =
    view === 'tiles' ? (
      <TilesView activities={activities} fullscreen={fullscreen} />
    ) : view === 'tree' ? (
      <TreeListView {...listProps} />
    ) : view === 'areas' ? (
      <AreaListView {...listProps} />
    ) : (
      <AlphabeticalListView {...listProps} />
    );

  const body = (
    <div
      data-slot="activities-view"
      data-view-mode={view}
      data-period={period}
      className={cn('transition-opacity duration-200', loading && 'opacity-60')}
    >
      {content}
    </div>
  );

  // In fullscreen the layer draws its own button and frame.
  if (fullscreen) return body;
  return (
    <Card className="relative px-3 pt-12 pb-4 sm:px-5">
      <FullscreenButton
        fullscreen={false}
        onClick={onToggleFullscreen}
        className="absolute top-2.5 right-2.5"
      />
      {body}
    </Card>
  );
}

/** Only the fullscreen history pane shows the timeline, so it stays out of the first load. */
export const dayTimelinePart = lazyPart(() => import('@/components/day-timeline'));

/** The history side of fullscreen: the day's heading above today's editable timeline. */
export function HistoryPane() {
  const now = useSharedNow(false);
  const timeline = useLazyPart(dayTimelinePart, true);
  const today = new Date(now);
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-4">
      <h2 className="text-xl font-semibold tracking-tight">
        {formatWeekdayLong(today)}, {formatLongDate(today)}
      </h2>
      {timeline ? (
        <timeline.DayTimeline day={toDayKey(today)} />
      ) : (
        <LoadingState label="Loading..." className="min-h-48" />
      )}
    </div>
  );
}
