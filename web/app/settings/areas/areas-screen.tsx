import { Layers, Plus } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';

import { isOnboardingTour, readTourParams } from '@/components/guided-tour/tour-address';
import { Button } from '@/components/ui/button';
import { LoadingState } from '@/components/ui/spinner';
import { useAuth } from '@/core/auth-provider';
import { dataStore, useAreas, useDataStore } from '@/core/data-store';
import type { Area, AreaFields } from '@/core/records';

import { AreaDeletionDialog, useAreaDeletion } from './area-deletion';
import { AreaFormDialog, type AreaFormMode } from './area-form-dialog';
import { AreaGrid } from './area-grid';
import { AreasTour } from './areas-tour';

interface FormState {
  open: boolean;
  mode: AreaFormMode;
  /** A new key for every opening, so the form starts afresh each time. */
  key: number;
}

/** The areas settings screen's content under the settings frame. */
export function AreasScreen({ searchParams }: { searchParams: URLSearchParams }) {
  const { user } = useAuth();
  const { areas, loadingAreas, addArea, updateArea, deleteArea, reorderArea } = useAreas();
  const deletion = useAreaDeletion(deleteArea);
  const [form, setForm] = useState<FormState>({ open: false, mode: { kind: 'create' }, key: 0 });

  const openForm = useCallback((mode: AreaFormMode) => {
    setForm((current) => ({ open: true, mode, key: current.key + 1 }));
  }, []);
  const closeForm = useCallback(() => setForm((current) => ({ ...current, open: false })), []);

  const save = useCallback(
    (mode: AreaFormMode, payload: AreaFields) =>
      mode.kind === 'edit' ? updateArea(mode.area.id, payload) : addArea(payload),
    [addArea, updateArea],
  );

  const move = useCallback(
    (id: number, index: number) => {
      reorderArea(id, index).catch((error: unknown) => {
        console.error('Failed to reorder area:', error);
      });
    },
    [reorderArea],
  );

  const onGone = useCallback(() => {
    // The edited area was deleted elsewhere: the list is loaded again so its card goes too.
    dataStore.fetchAreas(true).catch(() => undefined);
  }, []);

  const onEdit = useCallback((area: Area) => openForm({ kind: 'edit', area }), [openForm]);
  const onDelete = deletion.ask;

  // Until the first load has started the screen has nothing to say, not even "no areas".
  const fetchedAt = useDataStore((state) => state.areasFetchedAt);
  const [loadStarted, setLoadStarted] = useState(false);
  useEffect(() => {
    if (loadingAreas) setLoadStarted(true);
  }, [loadingAreas]);

  const showTour = isOnboardingTour(searchParams) && user?.onboarding_completed === false;

  // The first load shows the loading line; later reloads keep the cards in place.
  if (areas.length === 0 && (loadingAreas || (fetchedAt === null && !loadStarted))) {
    return <LoadingState label="Loading areas..." className="min-h-48" />;
  }

  return (
    <div data-testid="areas-content" className="flex flex-col gap-4">
      {areas.length === 0 ? (
        <div className="flex flex-col items-center gap-4 rounded-2xl border border-dashed px-6 py-14 text-center">
          <Layers className="size-10 text-muted-foreground" aria-hidden="true" />
          <div className="flex max-w-md flex-col gap-1.5">
            <h2 className="text-lg font-semibold">No Life Areas Created Yet</h2>
            <p className="text-sm text-muted-foreground">
              Start by adding your first life area to begin organizing your time and priorities
              effectively.
            </p>
          </div>
          <Button data-testid="add-area-button" onClick={() => openForm({ kind: 'create' })}>
            <Plus className="size-4" aria-hidden="true" />
            Add Your First Area
          </Button>
        </div>
      ) : (
        <>
          <Button
            className="self-start"
            data-testid="add-area-button"
            onClick={() => openForm({ kind: 'create' })}
          >
            <Plus className="size-4" aria-hidden="true" />
            Add New Area
          </Button>
          <AreaGrid areas={areas} onEdit={onEdit} onDelete={onDelete} onMove={move} />
        </>
      )}
      <AreaFormDialog
        key={form.key}
        open={form.open}
        mode={form.mode}
        onClose={closeForm}
        save={save}
        onGone={onGone}
      />
      <AreaDeletionDialog deletion={deletion} />
      {showTour ? (
        <AreasTour params={readTourParams(searchParams)} hasCards={areas.length > 0} />
      ) : null}
    </div>
  );
}
