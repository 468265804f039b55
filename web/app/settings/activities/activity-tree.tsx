import {
  DndContext,
  DragOverlay,
  KeyboardCode,
  KeyboardSensor,
  PointerSensor,
  useDraggable,
  useSensor,
  useSensors,
  type Announcements,
  type DragStartEvent,
  type KeyboardCoordinateGetter,
} from '@dnd-kit/core';
import {
  memo,
  startTransition,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
  type RefObject,
} from 'react';

import type { Activity, ActivityReorderResult, Area } from '@/core/records';

import {
  arrangeDrop,
  buildForest,
  flattenForest,
  hideCollapsed,
  keepUnchanged,
  INDENT_PX,
  projectedDepth,
  reorderCall,
  splitSubtree,
  type FlatItem,
} from './tree-model';
import { ROW_HEIGHT_PX, TreeRow, TreeRowBody, type RowActions } from './tree-row';

/** A drag starts once the pointer has moved this far. */
export const DRAG_START_PX = 8;
/**
 * Rows drawn in the tree's first frame, more than a tall window shows; the rest follow in a
 * transition, which React renders in slices between frames, so a long tree never holds the
 * page for one long task.
 */
export const FIRST_ROWS = 40;
/** After a drop the tree keeps the dropped arrangement this long, whatever lists arrive. */
export const QUIET_WINDOW_MS = 3_000;

// The tree has a single draggable that stands for whichever row is being dragged: hundreds of
// rows each holding drag-and-drop hooks would all render again whenever the drag moved on.
const DRAG_ID = 'activity-tree-row';

interface DragState {
  activeId: number;
  startDepth: number;
  /** The whole tree (collapsed rows open) without the dragged row's subtree. */
  list: FlatItem[];
  descendants: FlatItem[];
  startIndex: number;
  overIndex: number;
  depth: number;
}

export interface ActivityTreeProps {
  activities: readonly Activity[];
  areas: readonly Area[];
  useAreas: boolean;
  collapsed: ReadonlySet<number>;
  actions: RowActions;
  reorder: (id: number, parentId: number | null, order: number) => Promise<ActivityReorderResult>;
}

function clamp(value: number, min: number, max: number): number {
  return Math.max(min, Math.min(max, value));
}

/**
 * The activity tree with drag to reorder and nest: a pointer drag starts after 8 px;
 * the keyboard picks a row up with Space or Enter on its handle, moves it with the arrow keys
 * (left and right change the depth) and drops it with Space or Enter; Escape cancels either.
 */
export const ActivityTree = memo(function ActivityTree({
  activities: given,
  areas,
  useAreas,
  collapsed,
  actions,
  reorder,
}: ActivityTreeProps) {
  // A new list from the store keeps the objects of the activities it did not change, so only
  // the rows of changed activities render again (a reorder answers with the whole list).
  const [activities, setActivities] = useState(given);
  const [seenGiven, setSeenGiven] = useState(given);
  if (seenGiven !== given) {
    setSeenGiven(given);
    setActivities(keepUnchanged(activities, given));
  }
  const full = useMemo(() => flattenForest(buildForest(activities)), [activities]);
  const [drag, setDrag] = useState<DragState | null>(null);
  const [frozen, setFrozen] = useState<FlatItem[] | null>(null);
  const quietTimer = useRef<number | null>(null);
  const listRef = useRef<HTMLUListElement>(null);
  const pointer = useRef<{ x: number; y: number; startX: number } | null>(null);
  const keyboard = useRef<{ rows: number; offset: number } | null>(null);
  const frozenRect = useRef<DOMRect | null>(null);
  const dragRef = useRef(drag);
  dragRef.current = drag;
  const latest = useRef({ activities, reorder });
  latest.current = { activities, reorder };

  useEffect(
    () => () => {
      if (quietTimer.current !== null) window.clearTimeout(quietTimer.current);
    },
    [],
  );

  const shownFull = frozen ?? full;
  const visible = useMemo(() => {
    if (drag) {
      const from = drag.list.findIndex((item) => item.id === drag.activeId);
      const moved = [...drag.list];
      const [active] = moved.splice(from, 1);
      if (active) moved.splice(drag.overIndex, 0, { ...active, depth: drag.depth });
      return moved;
    }
    return hideCollapsed(shownFull, collapsed);
  }, [drag, shownFull, collapsed]);

  const byId = useMemo(
    () => new Map(activities.map((activity) => [activity.id, activity])),
    [activities],
  );

  // Where the dragged row would land, from the pointer (or the keyboard's steps).
  const follow = useCallback(() => {
    const current = dragRef.current;
    const listElement = listRef.current;
    if (!current || !listElement) return;
    let overIndex = current.overIndex;
    let offset = 0;
    if (keyboard.current) {
      overIndex = clamp(current.startIndex + keyboard.current.rows, 0, current.list.length - 1);
      offset = keyboard.current.offset;
    } else if (pointer.current) {
      const top = listElement.getBoundingClientRect().top;
      overIndex = clamp(
        Math.floor((pointer.current.y - top) / ROW_HEIGHT_PX),
        0,
        current.list.length - 1,
      );
      offset = pointer.current.x - pointer.current.startX;
    }
    const depth = projectedDepth(
      current.list,
      current.activeId,
      overIndex,
      current.startDepth,
      offset,
    );
    if (overIndex === current.overIndex && depth === current.depth) return;
    setDrag({ ...current, overIndex, depth });
  }, []);

  // Pointer positions are read before the drag kit handles them (capture phase on the window).
  useEffect(() => {
    if (!drag) return;
    const onMove = (event: PointerEvent) => {
      if (pointer.current) {
        pointer.current = { ...pointer.current, x: event.clientX, y: event.clientY };
      }
    };
    const onScroll = () => follow();
    window.addEventListener('pointermove', onMove, { capture: true, passive: true });
    window.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      window.removeEventListener('pointermove', onMove, { capture: true });
      window.removeEventListener('scroll', onScroll);
    };
  }, [drag !== null, follow]); // eslint-disable-line react-hooks/exhaustive-deps

  const coordinateGetter: KeyboardCoordinateGetter = useCallback(
    (event, { currentCoordinates }) => {
      const steps = keyboard.current;
      if (!steps) return undefined;
      switch (event.code) {
        case KeyboardCode.Down:
          event.preventDefault();
          keyboard.current = { ...steps, rows: steps.rows + 1 };
          return { ...currentCoordinates, y: currentCoordinates.y + ROW_HEIGHT_PX };
        case KeyboardCode.Up:
          event.preventDefault();
          keyboard.current = { ...steps, rows: steps.rows - 1 };
          return { ...currentCoordinates, y: currentCoordinates.y - ROW_HEIGHT_PX };
        case KeyboardCode.Right:
          event.preventDefault();
          keyboard.current = { ...steps, offset: steps.offset + INDENT_PX };
          return { ...currentCoordinates, x: currentCoordinates.x + INDENT_PX };
        case KeyboardCode.Left:
          event.preventDefault();
          keyboard.current = { ...steps, offset: steps.offset - INDENT_PX };
          return { ...currentCoordinates, x: currentCoordinates.x - INDENT_PX };
        default:
          return undefined;
      }
    },
    [],
  );

  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: DRAG_START_PX } }),
    useSensor(KeyboardSensor, { coordinateGetter }),
  );

  const measuring = useMemo(
    () => ({
      // The dragged row's slot moves through the list; the overlay keeps to where it started.
      draggable: {
        measure: (element: HTMLElement) => frozenRect.current ?? element.getBoundingClientRect(),
      },
    }),
    [],
  );

  const endDrag = () => {
    setDrag(null);
    pointer.current = null;
    keyboard.current = null;
    frozenRect.current = null;
  };

  const onDragStart = (event: DragStartEvent) => {
    const activeId = pendingId.current;
    if (activeId === null) return;
    const { rest, descendants } = splitSubtree(full, activeId);
    const startIndex = rest.findIndex((item) => item.id === activeId);
    const item = rest[startIndex];
    if (!item) return;
    if (quietTimer.current !== null) window.clearTimeout(quietTimer.current);
    quietTimer.current = null;
    setFrozen(null);
    const activator = event.activatorEvent;
    if (activator instanceof PointerEvent || activator instanceof MouseEvent) {
      pointer.current = { x: activator.clientX, y: activator.clientY, startX: activator.clientX };
      keyboard.current = null;
    } else {
      pointer.current = null;
      keyboard.current = { rows: 0, offset: 0 };
    }
    setDrag({
      activeId,
      startDepth: item.depth,
      list: rest,
      descendants,
      startIndex,
      overIndex: startIndex,
      depth: item.depth,
    });
  };

  const onDragEnd = () => {
    const current = dragRef.current;
    const wasKeyboard = keyboard.current !== null;
    endDrag();
    if (!current) return;
    const arrangement = arrangeDrop(
      current.list,
      current.descendants,
      current.activeId,
      current.overIndex,
      current.depth,
    );
    if (wasKeyboard) {
      requestAnimationFrame(() => {
        listRef.current
          ?.querySelector<HTMLElement>(
            `[data-activity-id="${current.activeId}"] [data-drag-handle]`,
          )
          ?.focus();
      });
    }
    const call = reorderCall(arrangement, current.activeId, latest.current.activities);
    if (!call) return;
    // The dropped arrangement stays for the quiet window; then the store's list decides again.
    setFrozen(arrangement);
    quietTimer.current = window.setTimeout(() => {
      quietTimer.current = null;
      setFrozen(null);
    }, QUIET_WINDOW_MS);
    latest.current.reorder(current.activeId, call.parentId, call.index).catch(() => {
      // The store has shown the failure; never keep showing an arrangement that was not saved.
      if (quietTimer.current !== null) window.clearTimeout(quietTimer.current);
      quietTimer.current = null;
      setFrozen(null);
    });
  };

  const pendingId = useRef<number | null>(null);
  const bridge = useRef<Bridge | null>(null);
  const activeItem = drag ? drag.list.find((item) => item.id === drag.activeId) : undefined;
  const activeActivity = activeItem ? (byId.get(activeItem.id) ?? activeItem.activity) : undefined;

  const announcements: Announcements = useMemo(
    () => ({
      onDragStart: () => `Picked up ${nameOf(pendingId.current)}.`,
      onDragMove: () => undefined,
      onDragOver: () => undefined,
      onDragEnd: () => `Dropped ${nameOf(pendingId.current)}.`,
      onDragCancel: () => `Moving ${nameOf(pendingId.current)} was cancelled.`,
    }),
    [],
  );
  const nameRef = useRef(byId);
  nameRef.current = byId;
  function nameOf(id: number | null): string {
    return id === null ? 'activity' : (nameRef.current.get(id)?.name ?? 'activity');
  }

  const accessibility = useMemo(
    () => ({ announcements, screenReaderInstructions: INSTRUCTIONS }),
    [announcements],
  );

  return (
    <>
      <DndContext
        sensors={sensors}
        measuring={measuring}
        autoScroll
        accessibility={accessibility}
        onDragStart={onDragStart}
        onDragMove={follow}
        onDragEnd={onDragEnd}
        onDragCancel={endDrag}
      >
        <DragBridge bridge={bridge} />
        <DragOverlay dropAnimation={null}>
          {drag && activeActivity ? (
            <div
              data-slot="drag-overlay"
              className="relative flex items-center gap-1.5 rounded-lg border bg-popover px-1.5 shadow-xl"
              style={{ height: ROW_HEIGHT_PX - 4 }}
            >
              <TreeRowBody
                activity={activeActivity}
                areas={areas}
                useAreas={useAreas}
                hasChildren={drag.descendants.length > 0}
                collapsed={collapsed.has(activeActivity.id)}
                overlay
                actions={actions}
              />
              {drag.descendants.length > 0 ? (
                <span
                  data-slot="drag-count"
                  className="absolute -top-2 -right-2 rounded-full bg-primary px-1.5 py-0.5 text-xs font-semibold text-primary-foreground tabular-nums"
                >
                  +{drag.descendants.length}
                </span>
              ) : null}
            </div>
          ) : null}
        </DragOverlay>
      </DndContext>
      <TreeList
        items={visible}
        byId={byId}
        areas={areas}
        useAreas={useAreas}
        collapsed={collapsed}
        actions={actions}
        placeholderId={drag?.activeId ?? null}
        listRef={listRef}
        pendingId={pendingId}
        frozenRect={frozenRect}
        bridge={bridge}
      />
    </>
  );
});
ActivityTree.displayName = 'ActivityTree';

const INSTRUCTIONS = {
  draggable:
    'To move an activity, press Space or Enter on its handle. Use the up and down arrow keys to move it, left and right to change its level, Space or Enter to drop it, and Escape to cancel.',
};

interface TreeListProps {
  items: FlatItem[];
  byId: Map<number, Activity>;
  areas: readonly Area[];
  useAreas: boolean;
  collapsed: ReadonlySet<number>;
  actions: RowActions;
  placeholderId: number | null;
  listRef: RefObject<HTMLUListElement | null>;
  pendingId: RefObject<number | null>;
  frozenRect: RefObject<DOMRect | null>;
  bridge: RefObject<Bridge | null>;
}

type Bridge = Pick<
  ReturnType<typeof useDraggable>,
  'setNodeRef' | 'setActivatorNodeRef' | 'listeners' | 'attributes'
>;

/**
 * The tree's one draggable. It lives inside the drag context while the rows do not: the
 * context changes as the drag moves, and React would otherwise search every row for readers
 * of it each time.
 */
function DragBridge({ bridge }: { bridge: RefObject<Bridge | null> }) {
  const { setNodeRef, setActivatorNodeRef, listeners, attributes } = useDraggable({ id: DRAG_ID });
  bridge.current = { setNodeRef, setActivatorNodeRef, listeners, attributes };
  return null;
}

/**
 * The rows, and the one draggable: a press on any row's handle points the draggable at that row
 * and hands the event to the drag kit's sensors.
 */
const TreeList = memo(function TreeList({
  items,
  byId,
  areas,
  useAreas,
  collapsed,
  actions,
  placeholderId,
  listRef,
  pendingId,
  frozenRect,
  bridge,
}: TreeListProps) {
  const [allRows, setAllRows] = useState(items.length <= FIRST_ROWS);
  useEffect(() => {
    if (allRows) return;
    startTransition(() => setAllRows(true));
  }, [allRows]);
  const drawn = allRows ? items : items.slice(0, FIRST_ROWS);
  const grab = (event: ReactPointerEvent | ReactKeyboardEvent, kind: 'pointer' | 'key') => {
    if (placeholderId !== null) return;
    const target = event.target instanceof Element ? event.target : null;
    const handle = target?.closest<HTMLElement>('[data-drag-handle]');
    const row = handle?.closest<HTMLElement>('[data-activity-id]');
    if (!handle || !row) return;
    const id = Number(row.dataset.activityId);
    if (!Number.isFinite(id)) return;
    const drag = bridge.current;
    if (!drag) return;
    pendingId.current = id;
    frozenRect.current = row.getBoundingClientRect();
    drag.setNodeRef(row);
    drag.setActivatorNodeRef(handle);
    if (kind === 'pointer') drag.listeners?.onPointerDown?.(event);
    else drag.listeners?.onKeyDown?.(event);
  };

  return (
    <ul
      ref={listRef}
      data-slot="activity-tree"
      aria-describedby={bridge.current?.attributes['aria-describedby']}
      className="flex flex-col"
      onPointerDown={(event) => grab(event, 'pointer')}
      onKeyDown={(event) => grab(event, 'key')}
    >
      {drawn.map((item, index) => {
        const activity = byId.get(item.id) ?? item.activity;
        return (
          <TreeRow
            key={item.id}
            activity={activity}
            areas={areas}
            useAreas={useAreas}
            depth={item.depth}
            first={index === 0}
            hasChildren={item.hasChildren}
            collapsed={collapsed.has(item.id)}
            placeholder={item.id === placeholderId}
            actions={actions}
          />
        );
      })}
    </ul>
  );
});
TreeList.displayName = 'TreeList';
