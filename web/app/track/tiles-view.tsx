import { ActivityTileGrid } from '@/components/tile-grid';
import type { Activity } from '@/core/records';

/** The tiles view: the user's arranged grid of the activities. */
export function TilesView({
  activities,
  fullscreen,
}: {
  activities: readonly Activity[];
  fullscreen: boolean;
}) {
  return <ActivityTileGrid activities={activities} isFullscreen={fullscreen} />;
}
