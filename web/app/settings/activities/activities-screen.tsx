import { ListTree, Plus } from 'lucide-react';
import { useCallback, useMemo, useRef, useState } from 'react';

import { ActivityFormDialog, type ActivityFormMode } from '@/components/activity-form';
import { isOnboardingTour, readTourParams } from '@/components/guided-tour/tour-address';
import { useTimeTracking } from '@/components/time-tracking';
import { Button } from '@/components/ui/button';
import { LoadingState } from '@/components/ui/spinner';
import { useAuth } from '@/core/auth-provider';
import { useActivities, useAreas } from '@/core/data-store';
import { usesAreas, type Activity } from '@/core/records';

import { ActivitiesTour } from './activities-tour';
import { ActivityTree } from './activity-tree';
import { DeletionLayer, useActivityDeletion } from './deletion';
import type { RowActions } from './tree-row';

/** The activities settings screen's content under the settings frame. */
export function ActivitiesScreen({ searchParams }: { searchParams: URLSearchParams }) {
  const { user } = useAuth();
  const withAreas = usesAreas(user);
  const { activities, loadingActivities, deleteActivity, reorderActivity, refetchActivities } =
    useActivities();
  const { areas, loadingAreas } = useAreas();
  const { refreshCurrentTracking } = useTimeTracking();

  const [collapsed, setCollapsed] = useState<ReadonlySet<number>>(() => new Set());
  const [formOpen, setFormOpen] = useState(false);
  const [formMode, setFormMode] = useState<ActivityFormMode>({ kind: 'create' });

  const deletion = useActivityDeletion({
    deleteActivity,
    refetchActivities,
    refreshCurrentTracking,
  });
  const startDeletion = useRef(deletion.start);
  startDeletion.current = deletion.start;

  const openForm = useCallback((mode: ActivityFormMode) => {
    setFormMode(mode);
    setFormOpen(true);
  }, []);

  const actions: RowActions = useMemo(
    () => ({
      onToggle: (id) =>
        setCollapsed((current) => {
          const next = new Set(current);
          if (next.has(id)) next.delete(id);
          else next.add(id);
          return next;
        }),
      onAddChild: (activity: Activity) => openForm({ kind: 'create', parentId: activity.id }),
      onEdit: (activity: Activity) => openForm({ kind: 'edit', activity }),
      onDelete: (activity: Activity) => startDeletion.current(activity),
    }),
    [openForm],
  );

  // The first load shows the loading line; later reloads keep the tree (and its collapsed rows).
  const loading =
    (loadingActivities && activities.length === 0) ||
    (withAreas && loadingAreas && areas.length === 0);
  const showTour = isOnboardingTour(searchParams) && user?.onboarding_completed === false;

  if (loading) return <LoadingState label="Loading activities..." className="min-h-48" />;

  return (
    <>
      {activities.length === 0 ? (
        <div className="flex flex-col items-center gap-4 rounded-2xl border border-dashed px-6 py-14 text-center">
          <ListTree className="size-10 text-muted-foreground" aria-hidden="true" />
          <div className="flex max-w-md flex-col gap-1.5">
            <h2 className="text-lg font-semibold">No Activities Created Yet</h2>
            <p className="text-sm text-muted-foreground">
              Start by adding your first activity and assign it to your life areas with percentage
              distributions.
            </p>
          </div>
          <Button data-testid="add-activity-button" onClick={() => openForm({ kind: 'create' })}>
            <Plus className="size-4" aria-hidden="true" />
            Add Your First Activity
          </Button>
        </div>
      ) : (
        <div className="flex flex-col gap-4">
          <Button
            className="self-start"
            data-testid="add-activity-button"
            onClick={() => openForm({ kind: 'create' })}
          >
            <Plus className="size-4" aria-hidden="true" />
            Add New Activity
          </Button>
          <ActivityTree
            activities={activities}
            areas={areas}
            useAreas={withAreas}
            collapsed={collapsed}
            actions={actions}
            reorder={reorderActivity}
          />
        </div>
      )}
      <ActivityFormDialog
        open={formOpen}
        onOpenChange={setFormOpen}
        mode={formMode}
        activities={activities}
        areas={areas}
      />
      <DeletionLayer deletion={deletion} />
      {showTour ? <ActivitiesTour params={readTourParams(searchParams)} /> : null}
    </>
  );
}
