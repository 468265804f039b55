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
import { isSessionExpiredError } from '@/core/api-client';
import type { Area } from '@/core/records';

import { deleteFailureMessage, deleteQuestion } from './area-model';

export type AreaDeletionState =
  | { kind: 'hidden' }
  | { kind: 'asking'; area: Area; deleting: boolean }
  | { kind: 'refused'; area: Area; message: string };

/** Deleting an area: always asked first; a refusal (an area in use) turns into its reason. */
export function useAreaDeletion(deleteArea: (id: number) => Promise<void>) {
  const [state, setState] = useState<AreaDeletionState>({ kind: 'hidden' });
  const remove = useRef(deleteArea);
  remove.current = deleteArea;
  // Only the answer to the confirmation on screen may change it.
  const attempt = useRef(0);

  const ask = useCallback((area: Area) => {
    attempt.current += 1;
    setState({ kind: 'asking', area, deleting: false });
  }, []);

  const hide = useCallback(() => {
    attempt.current += 1;
    setState({ kind: 'hidden' });
  }, []);

  const busy = useRef(false);

  const confirm = useCallback(async (area: Area) => {
    // A second click before the button shows as disabled must not send again.
    if (busy.current) return;
    busy.current = true;
    const mine = ++attempt.current;
    setState({ kind: 'asking', area, deleting: true });
    try {
      await remove.current(area.id);
      busy.current = false;
      if (mine === attempt.current) setState({ kind: 'hidden' });
    } catch (error) {
      busy.current = false;
      if (mine !== attempt.current) return;
      if (isSessionExpiredError(error)) setState({ kind: 'hidden' });
      else setState({ kind: 'refused', area, message: deleteFailureMessage(error) });
    }
  }, []);

  return { state, ask, hide, confirm };
}

export function AreaDeletionDialog({ deletion }: { deletion: ReturnType<typeof useAreaDeletion> }) {
  const { state, hide, confirm } = deletion;
  const deleting = state.kind === 'asking' && state.deleting;
  return (
    <AlertDialog
      open={state.kind !== 'hidden'}
      onOpenChange={(open) => {
        if (!open && !deleting) hide();
      }}
    >
      {state.kind === 'asking' ? (
        <AlertDialogContent
          data-testid="delete-area-dialog"
          onEscapeKeyDown={(event) => {
            if (deleting) event.preventDefault();
          }}
        >
          <AlertDialogHeader>
            <AlertDialogTitle>Delete Area</AlertDialogTitle>
            <AlertDialogDescription>This action cannot be undone</AlertDialogDescription>
          </AlertDialogHeader>
          <p className="text-sm break-words">{deleteQuestion(state.area.name)}</p>
          <AlertDialogFooter>
            <AlertDialogCancel disabled={deleting}>Cancel</AlertDialogCancel>
            <Button
              variant="destructive"
              disabled={deleting}
              onClick={() => void confirm(state.area)}
            >
              {deleting ? <Spinner /> : null}
              Delete Area
            </Button>
          </AlertDialogFooter>
        </AlertDialogContent>
      ) : null}
      {state.kind === 'refused' ? (
        <AlertDialogContent data-testid="delete-area-dialog">
          <AlertDialogHeader>
            <AlertDialogTitle>Cannot Delete Area</AlertDialogTitle>
            <AlertDialogDescription>This area is in use</AlertDialogDescription>
          </AlertDialogHeader>
          <p role="alert" className="text-sm break-words">
            {state.message}
          </p>
          <AlertDialogFooter>
            <AlertDialogCancel>Close</AlertDialogCancel>
          </AlertDialogFooter>
        </AlertDialogContent>
      ) : null}
    </AlertDialog>
  );
}
