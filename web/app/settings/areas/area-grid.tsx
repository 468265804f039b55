import {
  closestCenter,
  DndContext,
  DragOverlay,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type Announcements,
  type DragEndEvent,
  type DragStartEvent,
  type ScreenReaderInstructions,
  type UniqueIdentifier,
} from '@dnd-kit/core';
import {
  rectSortingStrategy,
  SortableContext,
  sortableKeyboardCoordinates,
  useSortable,
} from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { GripVertical, Pencil, Trash2 } from 'lucide-react';
import { useMemo, useState, type ComponentProps, type Ref } from 'react';

import { Button } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import type { Area } from '@/core/records';

import { displayColor, dropMove } from './area-model';

/** A pointer drag starts once the pointer has moved this far, so clicks stay clicks. */
export const DRAG_START_PX = 8;

export interface AreaGridProps {
  areas: readonly Area[];
  onEdit: (area: Area) => void;
  onDelete: (area: Area) => void;
  /** The dragged area and the index of the card it was dropped on. */
  onMove: (id: number, index: number) => void;
}

function ColorDot({ color, className }: { color: string | null; className?: string }) {
  return (
    <span
      aria-hidden="true"
      data-slot="area-color"
      className={cn(
        'size-4 shrink-0 rounded-full ring-1 ring-black/10 dark:ring-white/15',
        className,
      )}
      style={{ background: displayColor(color) }}
    />
  );
}

interface CardBodyProps {
  area: Area;
  handle?: ComponentProps<'button'> & { ref?: Ref<HTMLButtonElement> };
  onEdit?: () => void;
  onDelete?: () => void;
}

/** What a card shows; the grid, the drag overlay and the tests draw the same body. */
function AreaCardBody({ area, handle, onEdit, onDelete }: CardBodyProps) {
  return (
    <>
      <button
        type="button"
        data-drag-handle=""
        aria-label={`Reorder ${area.name}`}
        className="-ml-1 inline-flex size-8 shrink-0 cursor-grab touch-none items-center justify-center rounded-md text-muted-foreground transition-colors outline-none hover:bg-muted hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/45 active:cursor-grabbing"
        {...handle}
      >
        <GripVertical className="size-4" aria-hidden="true" />
      </button>
      <ColorDot color={area.color} />
      <span data-slot="area-name" className="min-w-0 flex-1 truncate font-medium" title={area.name}>
        {area.name}
      </span>
      <div data-tour="area-actions" className="flex shrink-0 items-center gap-0.5">
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label={`Edit ${area.name}`}
          title="Edit"
          onClick={onEdit}
        >
          <Pencil aria-hidden="true" />
        </Button>
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label={`Delete ${area.name}`}
          title="Delete"
          className="text-destructive hover:bg-destructive/10 hover:text-destructive"
          onClick={onDelete}
        >
          <Trash2 aria-hidden="true" />
        </Button>
      </div>
    </>
  );
}

const cardClasses =
  'flex h-16 items-center gap-3 rounded-xl border bg-card px-3 text-card-foreground shadow-xs';

function SortableAreaCard({
  area,
  onEdit,
  onDelete,
}: {
  area: Area;
  onEdit: (area: Area) => void;
  onDelete: (area: Area) => void;
}) {
  const {
    attributes,
    listeners,
    setNodeRef,
    setActivatorNodeRef,
    transform,
    transition,
    isDragging,
  } = useSortable({ id: area.id });
  const style = { transform: CSS.Translate.toString(transform), transition };

  if (isDragging) {
    // The card's place while it is carried: a faint outline of where it came from.
    return (
      <li
        ref={setNodeRef}
        style={style}
        data-area-id={area.id}
        data-slot="area-placeholder"
        className="flex h-16 items-center gap-3 rounded-xl border-2 border-dashed border-muted-foreground/30 px-4 opacity-50"
      >
        <ColorDot color={area.color} />
        <span className="min-w-0 flex-1 truncate font-medium">{area.name}</span>
      </li>
    );
  }

  return (
    <li
      ref={setNodeRef}
      style={style}
      data-area-id={area.id}
      data-tour="area-card"
      className={cardClasses}
    >
      <AreaCardBody
        area={area}
        handle={{ ref: setActivatorNodeRef, ...attributes, ...listeners }}
        onEdit={() => onEdit(area)}
        onDelete={() => onDelete(area)}
      />
    </li>
  );
}

const instructions: ScreenReaderInstructions = {
  draggable:
    'To pick up an area, press Space or Enter. Move it with the arrow keys, press Space or Enter to drop it in its new place, or Escape to cancel.',
};

function announcementsFor(areas: readonly Area[]): Announcements {
  const nameOf = (id: UniqueIdentifier) => areas.find((area) => area.id === id)?.name ?? 'Area';
  const place = (id: UniqueIdentifier | undefined) => {
    const index = areas.findIndex((area) => area.id === id);
    return `position ${index + 1} of ${areas.length}`;
  };
  return {
    onDragStart: ({ active }) => `Picked up ${nameOf(active.id)}, at ${place(active.id)}.`,
    onDragOver: ({ active, over }) =>
      over ? `${nameOf(active.id)} moves to ${place(over.id)}.` : undefined,
    onDragEnd: ({ active, over }) =>
      over && over.id !== active.id
        ? `${nameOf(active.id)} was dropped at ${place(over.id)}.`
        : `${nameOf(active.id)} was dropped in its place.`,
    onDragCancel: ({ active }) =>
      `Moving was cancelled. ${nameOf(active.id)} stays at ${place(active.id)}.`,
  };
}

/**
 * The area cards in one to three columns, sortable by dragging a card's handle or, from the
 * keyboard, by Space or Enter on the handle, the arrow keys and Space or Enter to drop.
 */
export function AreaGrid({ areas, onEdit, onDelete, onMove }: AreaGridProps) {
  const [activeId, setActiveId] = useState<number | null>(null);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: DRAG_START_PX } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const ids = useMemo(() => areas.map((area) => area.id), [areas]);
  const announcements = useMemo(() => announcementsFor(areas), [areas]);
  const active = activeId === null ? undefined : areas.find((area) => area.id === activeId);

  const onDragStart = ({ active: dragged }: DragStartEvent) => setActiveId(Number(dragged.id));
  const onDragEnd = ({ active: dragged, over }: DragEndEvent) => {
    setActiveId(null);
    const move = dropMove(areas, Number(dragged.id), over ? Number(over.id) : null);
    if (move) onMove(move.id, move.index);
  };

  return (
    <DndContext
      sensors={sensors}
      collisionDetection={closestCenter}
      accessibility={{ announcements, screenReaderInstructions: instructions }}
      onDragStart={onDragStart}
      onDragEnd={onDragEnd}
      onDragCancel={() => setActiveId(null)}
    >
      <SortableContext items={ids} strategy={rectSortingStrategy}>
        <ul
          aria-label="Life areas"
          data-slot="area-grid"
          className="grid grid-cols-1 gap-3 md:grid-cols-2 lg:grid-cols-3"
        >
          {areas.map((area) => (
            <SortableAreaCard key={area.id} area={area} onEdit={onEdit} onDelete={onDelete} />
          ))}
        </ul>
      </SortableContext>
      <DragOverlay dropAnimation={null}>
        {active ? (
          <div
            inert
            aria-hidden="true"
            data-slot="area-drag-overlay"
            className={cn(cardClasses, 'cursor-grabbing shadow-xl ring-2 ring-primary')}
          >
            <AreaCardBody area={active} />
          </div>
        ) : null}
      </DragOverlay>
    </DndContext>
  );
}
