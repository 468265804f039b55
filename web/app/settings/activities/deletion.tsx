import { useCallback, useRef, useState } from 'react';

import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '@/components/ui/alert-dialog';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { fieldErrorsOf } from '@/core/api-client';
import { dataStore } from '@/core/data-store';
import type { Activity } from '@/core/records';

import { reparentAfterDelete } from './tree-model';

type DeletionState =
  | { kind: 'idle' }
  | { kind: 'deleting'; activity: Activity }
  | { kind: 'confirm'; activity: Activity; count: number };

/** "Activity "Reading" has 1 time entry." */
export function entriesSentence(name: string, count: number): string {
  return `Activity "${name}" has ${count} time ${count === 1 ? 'entry' : 'entries'}.`;
}

export interface DeletionDeps {
  deleteActivity: (id: number, force?: boolean) => Promise<void>;
  refetchActivities: (silent?: boolean, force?: boolean) => Promise<void>;
  refreshCurrentTracking: () => Promise<void>;
}

/**
 * Deleting an activity: asked of the service without force first; the confirmation appears only
 * when the service reports time entries. After a deletion the activity's children move up to
 * its parent in the cache at once (as the service moved them) and the list is loaded again.
 */
export function useActivityDeletion({
  deleteActivity,
  refetchActivities,
  refreshCurrentTracking,
}: DeletionDeps) {
  const [state, setState] = useState<DeletionState>({ kind: 'idle' });
  const deps = useRef({ deleteActivity, refetchActivities, refreshCurrentTracking });
  deps.current = { deleteActivity, refetchActivities, refreshCurrentTracking };

  const afterDeletion = useCallback((activity: Activity) => {
    // The service moved the children up; the cache must not hide them until the list returns.
    dataStore.setActivities(reparentAfterDelete(dataStore.getState().activities, activity));
    void deps.current.refetchActivities(true, true);
    deps.current.refreshCurrentTracking().catch(() => undefined);
  }, []);

  const run = useCallback(
    async (activity: Activity, force: boolean, knownCount = 0) => {
      setState({ kind: 'deleting', activity });
      try {
        await deps.current.deleteActivity(activity.id, force);
        setState({ kind: 'idle' });
        afterDeletion(activity);
      } catch (error) {
        const count = fieldErrorsOf(error)?.time_entry_count;
        if (!force && typeof count === 'number') {
          setState({ kind: 'confirm', activity, count });
        } else if (force) {
          // A failed forced deletion leaves the confirmation open.
          setState({
            kind: 'confirm',
            activity,
            count: typeof count === 'number' ? count : knownCount,
          });
        } else {
          setState({ kind: 'idle' });
        }
      }
    },
    [afterDeletion],
  );

  const start = useCallback((activity: Activity) => void run(activity, false), [run]);
  return { state, setState, start, run };
}

export function DeletionLayer({ deletion }: { deletion: ReturnType<typeof useActivityDeletion> }) {
  const { state, setState, run } = deletion;
  return (
    <>
      {state.kind === 'deleting' ? (
        <div
          role="status"
          aria-live="polite"
          data-slot="deleting-overlay"
          className="fixed inset-0 z-[70] flex items-center justify-center bg-overlay backdrop-blur-[2px]"
        >
          <div className="flex items-center gap-3 rounded-xl border bg-popover px-5 py-4 text-sm shadow-xl">
            <Spinner className="size-5 text-primary" />
            Deleting activity...
          </div>
        </div>
      ) : null}
      <AlertDialog
        open={state.kind === 'confirm'}
        onOpenChange={(open) => {
          if (!open) setState({ kind: 'idle' });
        }}
      >
        {state.kind === 'confirm' ? (
          <AlertDialogContent data-testid="delete-activity-dialog">
            <AlertDialogHeader>
              <AlertDialogTitle>Delete Activity</AlertDialogTitle>
              <AlertDialogDescription>This action cannot be undone</AlertDialogDescription>
            </AlertDialogHeader>
            <p className="text-sm">{entriesSentence(state.activity.name, state.count)}</p>
            <p className="text-sm text-muted-foreground">
              Deleting this activity will also delete all associated time entries. This cannot be
              undone.
            </p>
            <AlertDialogFooter>
              <AlertDialogCancel>Cancel</AlertDialogCancel>
              <Button
                variant="destructive"
                onClick={() => void run(state.activity, true, state.count)}
              >
                Delete with Time Entries
              </Button>
            </AlertDialogFooter>
          </AlertDialogContent>
        ) : null}
      </AlertDialog>
    </>
  );
}
