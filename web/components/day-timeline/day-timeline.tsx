import { CalendarX2, Plus } from 'lucide-react';
import {
  memo,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type PointerEvent,
} from 'react';

import { useTheme } from '@/components/theme/theme-provider';
import { haptics, useTimeTracking } from '@/components/time-tracking';
import { sharedClockNow } from '@/components/time-tracking/shared-clock';
import { Button } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import { LoadingState } from '@/components/ui/spinner';
import { apiClient, isSessionExpiredError } from '@/core/api-client';
import { useActivities, useAreas } from '@/core/data-store';
import type { DayKey } from '@/core/records';
import { showToast } from '@/core/toast-sink';

import { blockBackground } from './entry-colors';
import { applyBoundaryMove, applyEntryChange, applySplit, removeIds } from './live-entries';
import { useProgressiveRows } from './progressive-rows';
import {
  AddEntryDialog as AddEntryDialogView,
  DeleteEntryDialog as DeleteEntryDialogView,
  ReplaceActivityDialog as ReplaceActivityDialogView,
  SplitEntryDialog as SplitEntryDialogView,
  type SplitTarget,
} from './timeline-dialogs';
import { Burst, Magnifier, type MagnifierView } from './timeline-effects';
import {
  buildItems,
  chunkRows,
  dayBounds,
  dayTotalMinutes,
  dropOutcome,
  edgeInstant,
  firstRowCount,
  formatHoursMinutes,
  gapId,
  handlesOf,
  offsetSeconds,
  planDrag,
  previewInstant,
  rowsHeight,
  seamHasHandle,
  toDisplayEntries,
  type DayBounds,
  type DisplayEntry,
  type DragPlan,
  type Edge,
  type TimelineItem,
} from './timeline-model';
import {
  EntryRow,
  GapRow,
  SeamRow,
  useClockValue,
  type HandleEvents,
  type HandleLook,
} from './timeline-rows';
import { useDayEntries } from './use-day-entries';
import './day-timeline.css';

// The dialogs stay closed through a drag's many frames: they draw again only when they change.
const AddEntryDialog = memo(AddEntryDialogView);
const DeleteEntryDialog = memo(DeleteEntryDialogView);
const ReplaceActivityDialog = memo(ReplaceActivityDialogView);
const SplitEntryDialog = memo(SplitEntryDialogView);

/** A touch must rest this long on a handle before it drags; moving farther first cancels it. */
export const LONG_PRESS_LOOK_MS = 50;
export const LONG_PRESS_START_MS = 150;
export const LONG_PRESS_SLOP_PX = 10;
const BURST_MS = 1_000;
const HIGHLIGHT_SCROLL_MS = 800;
const HIGHLIGHT_FALLBACK_MS = 700;
const FLASH_MS = 1_600;
/** Rows drawn with a day's answer at once: this many window heights from the top. */
export const FIRST_SCREENS = 1;

export interface DayTimelineProps {
  day: DayKey;
  /** An entry to scroll to and flash once the day has loaded. */
  highlightEntryId?: number | null;
  onHighlightDone?: () => void;
}

interface DragState {
  plan: DragPlan;
  /** The display entries when the drag began; the timeline holds still while it lasts. */
  frozen: DisplayEntry[];
  startY: number;
  pointerY: number;
  offset: number;
  /** The gap the free edge closes towards, kept on screen at length 0. */
  gap: string | null;
  /** Where the timeline starts across the window, measured once: the magnifier sits beside it. */
  left: number;
}

function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

/** The display entries with the dragged edge (and the other side of a seam) at `instant`. */
function previewEntries(frozen: DisplayEntry[], plan: DragPlan, instant: number): DisplayEntry[] {
  return frozen.map((entry) => {
    if (entry.id === plan.entryId) {
      return plan.edge === 'top' ? { ...entry, endMs: instant } : { ...entry, startMs: instant };
    }
    if (plan.other && entry.id === plan.other.id) {
      return plan.edge === 'top' ? { ...entry, startMs: instant } : { ...entry, endMs: instant };
    }
    return entry;
  });
}

/**
 * One day's entries as an editable timeline, newest at the top: drag an edge or a seam, replace,
 * split or delete an entry, or add one by hand. Every change is made by the service first.
 */
export function DayTimeline({ day, highlightEntryId, onHighlightDone }: DayTimelineProps) {
  const bounds = useMemo(() => dayBounds(day), [day]);
  if (!bounds) {
    return (
      <p role="alert" className="py-10 text-center text-sm text-muted-foreground">
        This date does not exist.
      </p>
    );
  }
  return (
    <Timeline
      day={day}
      bounds={bounds}
      highlightEntryId={highlightEntryId ?? null}
      onHighlightDone={onHighlightDone}
    />
  );
}

function Timeline({
  day,
  bounds,
  highlightEntryId,
  onHighlightDone,
}: {
  day: DayKey;
  bounds: DayBounds;
  highlightEntryId: number | null;
  onHighlightDone?: () => void;
}) {
  const { entries: raw, loaded, error, retry, update } = useDayEntries(day);
  const { activities, refetchActivities } = useActivities();
  const { areas } = useAreas();
  const { deleteTimeEntry, refreshCurrentTracking } = useTimeTracking();
  const { resolvedTheme } = useTheme();

  const [drag, setDrag] = useState<DragState | null>(null);
  const dragRef = useRef<DragState | null>(null);
  dragRef.current = drag;
  const [looks, setLooks] = useState<Record<string, HandleLook>>({});
  const [burst, setBurst] = useState<{ x: number; y: number; seed: number } | null>(null);
  const [replacing, setReplacing] = useState<DisplayEntry | null>(null);
  const [splitting, setSplitting] = useState<SplitTarget | null>(null);
  const [deleting, setDeleting] = useState<DisplayEntry | null>(null);
  const [adding, setAdding] = useState(false);
  const root = useRef<HTMLElement>(null);

  // The day is laid out once per change of its entries, not once a second: only the running
  // block and the total follow the clock, each on its own. The running entry's end here is the
  // moment of the layout; whatever needs its present length asks `current`.
  const live = useMemo(() => toDisplayEntries(raw, bounds, sharedClockNow()), [raw, bounds]);
  const display = useMemo(() => {
    if (!drag) return live;
    const now = sharedClockNow();
    return previewEntries(drag.frozen, drag.plan, previewInstant(drag.plan, drag.offset, now)).map(
      (entry) => (entry.running ? withEndAt(entry, now, bounds) : entry),
    );
  }, [drag, live, bounds]);
  const items = useMemo(() => buildItems(display, drag?.gap ?? undefined), [display, drag?.gap]);
  // Where the timeline starts in the window, as last seen: the rows of the first screen need
  // fill only the window below it. Learnt from an observer, which reads the position from a
  // frame's own layout, since asking the element would force a layout of its own.
  const topInView = useRef<number | null>(null);
  useEffect(() => {
    const element = root.current;
    if (!element || typeof IntersectionObserver === 'undefined') return;
    const observer = new IntersectionObserver((seen) => {
      const last = seen.at(-1);
      if (last) topInView.current = last.boundingClientRect.top;
      observer.disconnect();
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [day]);
  // A day just shown draws the rows of its first screen with the answer and the rest in short
  // steps after it, behind a filler of their height so the page does not jump meanwhile.
  const shownCount = useProgressiveRows(loaded ? day : '', items.length, () =>
    firstRowCount(items, FIRST_SCREENS * window.innerHeight - (topInView.current ?? 0), drag?.gap),
  );
  const whole = shownCount === items.length;
  const pendingHeight = rowsHeight(items.slice(shownCount), drag?.gap);
  const chunks = useMemo(
    () => chunkRows(items, shownCount, drag?.gap),
    [items, shownCount, drag?.gap],
  );
  const indexById = useMemo(
    () => new Map(display.map((entry, index) => [entry.id, index])),
    [display],
  );
  const liveRef = useRef(live);
  liveRef.current = live;
  /** The day's entries as of now, with the running one's present end. */
  const current = useCallback(() => {
    const now = sharedClockNow();
    return liveRef.current.map((entry) => (entry.running ? withEndAt(entry, now, bounds) : entry));
  }, [bounds]);

  // Worked out once per activity rather than twice per block on every draw.
  const backgrounds = useMemo(() => {
    const map = new Map<number, { light: string; dark: string }>();
    for (const activity of activities) {
      map.set(activity.id, {
        light: blockBackground(activity, areas, 'light'),
        dark: blockBackground(activity, areas, 'dark'),
      });
    }
    return map;
  }, [activities, areas]);

  const afterChange = useCallback(
    (refreshTracking: boolean) => {
      void refetchActivities(true, false);
      if (refreshTracking) refreshCurrentTracking().catch(() => undefined);
    },
    [refetchActivities, refreshCurrentTracking],
  );

  // Dragging ------------------------------------------------------------------------------

  const touch = useRef<{
    timers: number[];
    x: number;
    y: number;
    pointerId: number;
    start: () => void;
  } | null>(null);
  const frame = useRef<number | null>(null);
  const lastPointerY = useRef(0);
  const lastMinute = useRef<number | null>(null);

  const clearTouch = useCallback(() => {
    if (!touch.current) return;
    for (const timer of touch.current.timers) window.clearTimeout(timer);
    touch.current = null;
  }, []);

  const lookKey = (entryId: number, edge: Edge) => `${entryId}:${edge}`;

  const beginDrag = useCallback(
    (entryId: number, edge: Edge, clientY: number) => {
      const frozen = current();
      const index = frozen.findIndex((entry) => entry.id === entryId);
      const plan = planDrag(frozen, index, edge, bounds);
      if (!plan) return;
      let gap: string | null = null;
      if (!plan.other && plan.neighbour !== null) {
        const neighbour = frozen[edge === 'top' ? index - 1 : index + 1];
        if (neighbour)
          gap = edge === 'top' ? gapId(entryId, neighbour.id) : gapId(neighbour.id, entryId);
      }
      lastPointerY.current = clientY;
      lastMinute.current = Math.floor(edgeInstant(plan) / 60_000);
      setLooks({ [lookKey(entryId, edge)]: 'dragging' });
      const left = root.current?.getBoundingClientRect().left ?? 0;
      setDrag({ plan, frozen, startY: clientY, pointerY: clientY, offset: 0, gap, left });
    },
    [bounds, current],
  );

  const send = useCallback(
    async (plan: DragPlan, seconds: number, pointerY: number | null) => {
      const outcome = dropOutcome(plan, seconds, sharedClockNow());
      if (outcome.kind === 'none') return;
      if (outcome.kind === 'refused') {
        showToast(outcome.message, 'error');
        return;
      }
      const instant = new Date(outcome.instant).toISOString();
      try {
        await apiClient.adjustBoundary(plan.entryId, outcome.boundary, instant, day);
      } catch (error) {
        if (isSessionExpiredError(error)) return;
        console.error('handleDragEnd error:', error);
        showToast(messageOf(error, 'The change could not be saved.'), 'error');
        return;
      }
      update(day, (list) =>
        applyBoundaryMove(list, plan.entryId, outcome.boundary, instant, plan.other?.id ?? null),
      );
      if (outcome.closesGap && pointerY !== null) {
        setBurst({ x: window.innerWidth / 2, y: pointerY, seed: Date.now() % 997 });
      }
      afterChange(true);
    },
    [afterChange, day, update],
  );

  useEffect(() => {
    if (!burst) return;
    const timer = window.setTimeout(() => setBurst(null), BURST_MS);
    return () => window.clearTimeout(timer);
  }, [burst]);

  const endDrag = useCallback(
    (commit: boolean) => {
      const current = dragRef.current;
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = null;
      setDrag(null);
      setLooks({});
      if (!current || !commit) return;
      const y = lastPointerY.current;
      void send(current.plan, offsetSeconds(y - current.startY), y);
    },
    [send],
  );

  const dragging = drag !== null;
  useEffect(() => {
    if (!dragging) return;
    const onMove = (event: globalThis.PointerEvent) => {
      // A button let go outside the window may never send its pointerup here; the first move
      // without it puts the edge back where it was rather than dropping it somewhere unseen.
      if (event.pointerType === 'mouse' && event.buttons === 0) {
        endDrag(false);
        return;
      }
      lastPointerY.current = event.clientY;
      if (frame.current !== null) return;
      frame.current = requestAnimationFrame(() => {
        frame.current = null;
        const current = dragRef.current;
        if (!current) return;
        const y = lastPointerY.current;
        const offset = offsetSeconds(y - current.startY);
        if (offset === current.offset) return;
        const minute = Math.floor(previewInstant(current.plan, offset, sharedClockNow()) / 60_000);
        if (minute !== lastMinute.current) {
          lastMinute.current = minute;
          haptics.light();
        }
        setDrag({ ...current, offset, pointerY: y });
      });
    };
    const onUp = (event: globalThis.PointerEvent) => {
      lastPointerY.current = event.clientY;
      endDrag(true);
    };
    const onCancel = () => endDrag(false);
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === 'Escape') endDrag(false);
    };
    // Switching away mid-drag (another window, the desktop hidden) loses the release too.
    const onHidden = () => {
      if (document.visibilityState === 'hidden') endDrag(false);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onCancel);
    window.addEventListener('keydown', onKey);
    window.addEventListener('blur', onCancel);
    document.addEventListener('visibilitychange', onHidden);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onCancel);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('blur', onCancel);
      document.removeEventListener('visibilitychange', onHidden);
    };
  }, [dragging, endDrag]);

  useEffect(() => {
    if (touch.current === null) return;
    const onMove = (event: globalThis.PointerEvent) => {
      const pending = touch.current;
      if (!pending || event.pointerId !== pending.pointerId) return;
      if (Math.hypot(event.clientX - pending.x, event.clientY - pending.y) > LONG_PRESS_SLOP_PX) {
        clearTouch();
        setLooks({});
      }
    };
    const onEnd = () => {
      if (!touch.current) return;
      clearTouch();
      setLooks({});
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onEnd);
    window.addEventListener('pointercancel', onEnd);
    window.addEventListener('blur', onEnd);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onEnd);
      window.removeEventListener('pointercancel', onEnd);
      window.removeEventListener('blur', onEnd);
    };
  }, [looks, clearTouch]);

  useEffect(
    () => () => {
      clearTouch();
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [clearTouch],
  );

  const events = useMemo<HandleEvents>(
    () => ({
      onPointerDown: (event: PointerEvent<HTMLElement>, entryId: number, edge: Edge) => {
        if (dragRef.current) return;
        if (event.pointerType === 'mouse' && event.button !== 0) return;
        event.preventDefault();
        try {
          event.currentTarget.releasePointerCapture?.(event.pointerId);
        } catch {
          // Nothing captured: the window listeners see the pointer anyway.
        }
        if (event.pointerType !== 'touch') {
          beginDrag(entryId, edge, event.clientY);
          return;
        }
        clearTouch();
        const key = lookKey(entryId, edge);
        const y = event.clientY;
        setLooks({ [key]: 'touching' });
        const timers = [
          window.setTimeout(() => setLooks({ [key]: 'long-press' }), LONG_PRESS_LOOK_MS),
          window.setTimeout(() => {
            touch.current = null;
            haptics.medium();
            beginDrag(entryId, edge, y);
          }, LONG_PRESS_START_MS),
        ];
        touch.current = {
          timers,
          x: event.clientX,
          y,
          pointerId: event.pointerId,
          start: () => undefined,
        };
      },
      onKeyDown: (event: KeyboardEvent<HTMLElement>, entryId: number, edge: Edge) => {
        if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
        event.preventDefault();
        const list = current();
        const plan = planDrag(
          list,
          list.findIndex((entry) => entry.id === entryId),
          edge,
          bounds,
        );
        if (!plan) return;
        // A step is one minute; up is later, as on the timeline.
        void send(plan, event.key === 'ArrowUp' ? 60 : -60, null);
      },
    }),
    [beginDrag, bounds, clearTouch, current, send],
  );

  // Corrections ---------------------------------------------------------------------------

  const findEntry = useCallback(
    (id: number) => current().find((entry) => entry.id === id) ?? null,
    [current],
  );
  const openReplace = useCallback((id: number) => setReplacing(findEntry(id)), [findEntry]);
  const openDelete = useCallback((id: number) => setDeleting(findEntry(id)), [findEntry]);
  const openSplit = useCallback(
    (id: number) => {
      const entry = findEntry(id);
      if (!entry) return;
      setSplitting({ entry, minutes: Math.floor((entry.endMs - entry.startMs) / 60_000) });
    },
    [findEntry],
  );

  const replace = async (activityId: number) => {
    const target = replacing;
    if (!target) return;
    try {
      const change = await apiClient.replaceActivity(target.id, activityId, day);
      update(day, (list) => applyEntryChange(list, change, target.id));
      setReplacing(null);
      afterChange(true);
    } catch (error) {
      console.error('Failed to replace activity:', error);
      if (!isSessionExpiredError(error))
        showToast(messageOf(error, 'Failed to replace activity'), 'error');
      throw error;
    }
  };

  const split = async (splitTime: string, activityId: number) => {
    const target = splitting;
    if (!target) return;
    try {
      const result = await apiClient.splitEntry(target.entry.id, splitTime, activityId, day);
      update(day, (list) => applySplit(list, target.entry.id, result));
      setSplitting(null);
      afterChange(true);
    } catch (error) {
      console.error('Failed to split entry:', error);
      if (!isSessionExpiredError(error))
        showToast(messageOf(error, 'Failed to split entry'), 'error');
      throw error;
    }
  };

  const remove = async () => {
    const target = deleting;
    if (!target) return;
    try {
      await deleteTimeEntry(target.id);
      update(day, (list) => removeIds(list, [target.id]));
      setDeleting(null);
      afterChange(false);
    } catch (error) {
      console.error('Failed to delete entry:', error);
      showToast(messageOf(error, 'Failed to delete entry'), 'error');
      throw error;
    }
  };

  const add = async (activityId: number, start: string, end: string) => {
    try {
      const change = await apiClient.createManualEntry(activityId, start, end);
      update(day, (list) => applyEntryChange(list, change));
      setAdding(false);
      afterChange(true);
    } catch (error) {
      console.error('Failed to create entry:', error);
      if (!isSessionExpiredError(error)) window.alert(messageOf(error, 'Failed to create entry'));
      throw error;
    }
  };

  const actions = useRef({ replace, split, remove, add });
  actions.current = { replace, split, remove, add };
  const dialogEvents = useMemo(
    () => ({
      replace: (activityId: number) => actions.current.replace(activityId),
      split: (splitTime: string, activityId: number) =>
        actions.current.split(splitTime, activityId),
      remove: () => actions.current.remove(),
      add: (activityId: number, start: string, end: string) =>
        actions.current.add(activityId, start, end),
      closeReplace: () => setReplacing(null),
      closeSplit: () => setSplitting(null),
      closeDelete: () => setDeleting(null),
      closeAdd: () => setAdding(false),
    }),
    [],
  );

  // Highlight -----------------------------------------------------------------------------

  const highlightDone = useRef(onHighlightDone);
  highlightDone.current = onHighlightDone;
  useEffect(() => {
    // Only once every row stands: the entry may be one of the later ones.
    if (highlightEntryId === null || !loaded || !whole) return;
    const element = root.current?.querySelector<HTMLElement>(
      `[data-entry-id="${highlightEntryId}"]`,
    );
    if (!element) {
      highlightDone.current?.();
      return;
    }
    element.scrollIntoView({ behavior: 'smooth', block: 'center' });
    let flashTimer = 0;
    let done = false;
    const flash = () => {
      if (done) return;
      done = true;
      element.classList.add('timeline-flash');
      flashTimer = window.setTimeout(() => element.classList.remove('timeline-flash'), FLASH_MS);
      highlightDone.current?.();
    };
    const hasScrollEnd = 'onscrollend' in window;
    if (hasScrollEnd) window.addEventListener('scrollend', flash, { once: true });
    const fallback = window.setTimeout(
      flash,
      hasScrollEnd ? HIGHLIGHT_SCROLL_MS : HIGHLIGHT_FALLBACK_MS,
    );
    return () => {
      window.removeEventListener('scrollend', flash);
      window.clearTimeout(fallback);
      if (!done) return;
      window.clearTimeout(flashTimer);
    };
  }, [highlightEntryId, loaded, whole]);

  // Drawing -------------------------------------------------------------------------------

  const count = live.length;
  const runningEntry = display.find((entry) => entry.running) ?? null;
  const settledMinutes = dayTotalMinutes(display.filter((entry) => !entry.running));
  const magnifier = drag ? magnifierView(drag, display, backgrounds, resolvedTheme) : null;

  const renderItem = (item: TimelineItem) => {
    if (item.kind === 'gap') {
      return <GapRow key={item.id} ms={item.ms} closing={drag?.gap === item.id} />;
    }
    if (item.kind === 'seam') {
      const name = item.older.entry.activity_name;
      return (
        <SeamRow
          key={item.id}
          entryId={item.older.id}
          handle={seamHasHandle(item.older, item.newer)}
          look={looks[lookKey(item.older.id, 'top')] ?? 'idle'}
          label={`Move the boundary between ${name} and ${item.newer.entry.activity_name}`}
          events={events}
        />
      );
    }
    const index = indexById.get(item.entry.id) ?? -1;
    const handles = handlesOf(display, index, bounds);
    const entry = item.entry;
    const colours = backgrounds.get(entry.entry.activity_id) ?? NO_ACTIVITY_BACKGROUND;
    return (
      <EntryRow
        key={item.id}
        entry={entry}
        dayEnd={bounds.end}
        background={colours.light}
        darkBackground={colours.dark}
        topHandle={handles.top}
        bottomHandle={handles.bottom}
        topTouches={handles.topTouches}
        bottomTouches={handles.bottomTouches}
        topLook={looks[lookKey(entry.id, 'top')] ?? 'idle'}
        bottomLook={looks[lookKey(entry.id, 'bottom')] ?? 'idle'}
        events={events}
        onReplace={openReplace}
        onSplit={openSplit}
        onDelete={openDelete}
      />
    );
  };

  let body;
  if (error && !loaded) {
    body = (
      <div role="alert" className="flex flex-col items-center gap-3 py-16 text-center text-sm">
        <p className="font-medium text-foreground">The entries of this day could not be loaded.</p>
        <p className="text-muted-foreground">{error}</p>
        <Button variant="outline" onClick={retry}>
          Try again
        </Button>
      </div>
    );
  } else if (!loaded) {
    body = <LoadingState label="Loading..." className="min-h-48" />;
  } else if (count === 0) {
    body = (
      <div className="flex flex-col items-center gap-2 py-16 text-center">
        <CalendarX2 className="size-10 text-muted-foreground" aria-hidden="true" />
        <p className="font-medium text-foreground">No time tracked</p>
        <p className="max-w-xs text-sm text-muted-foreground">
          No entries for this day. Start tracking or add an entry manually.
        </p>
        <Button className="mt-2" onClick={() => setAdding(true)}>
          <Plus className="size-4" aria-hidden="true" />
          Add Entry
        </Button>
      </div>
    );
  } else {
    body = (
      // Out of view, a block of rows costs the browser no style, layout or paint, so a frame
      // of a drag or of the clock is drawn from the rows in view, not from three hundred.
      <div className="flex flex-col py-3 select-none" data-slot="timeline-items">
        {chunks.map((chunk) => (
          <div
            key={chunk.key}
            data-slot="timeline-chunk"
            className={cn('timeline-chunk', !chunk.running && 'timeline-chunk-skippable')}
            style={{
              padding: CHUNK_BLEED_PX,
              margin: -CHUNK_BLEED_PX,
              // The size of the content alone: the bleed is added to it, as to any content.
              containIntrinsicBlockSize: chunk.height,
            }}
          >
            {chunk.items.map(renderItem)}
          </div>
        ))}
        {pendingHeight > 0 ? (
          <div
            aria-hidden="true"
            data-slot="timeline-pending"
            className="shrink-0"
            style={{ height: pendingHeight }}
          />
        ) : null}
      </div>
    );
  }

  return (
    <section ref={root} data-slot="day-timeline" data-day={day} aria-label="Timeline">
      <header className="flex items-center gap-3 border-b pb-3">
        <div className="min-w-0 flex-1">
          <h2 className="text-lg font-semibold text-foreground">Timeline</h2>
          <p className="text-xs text-muted-foreground" data-slot="timeline-count">
            {count} {count === 1 ? 'entry' : 'entries'} • Drag to adjust
          </p>
        </div>
        {loaded && count > 0 ? (
          <Button variant="ghost" size="sm" onClick={() => setAdding(true)}>
            <Plus className="size-4" aria-hidden="true" />
            Add Entry
          </Button>
        ) : null}
        <DayTotal
          settledMinutes={settledMinutes}
          runningStart={runningEntry?.startMs ?? null}
          dayEnd={bounds.end}
        />
      </header>
      {body}
      {drag ? (
        // While an edge is dragged, the pointer is over this surface alone: the window's
        // listeners follow it, the cursor stays a resize cursor anywhere, and neither changes a
        // style the rows inherit, which would restyle every row as the drag begins and ends.
        <div
          aria-hidden="true"
          data-slot="timeline-drag-surface"
          className="fixed inset-0 z-[65] cursor-ns-resize touch-none"
        />
      ) : null}
      {magnifier && drag ? (
        <Magnifier view={magnifier} pointerY={drag.pointerY} timelineLeft={drag.left} />
      ) : null}
      {burst ? <Burst x={burst.x} y={burst.y} seed={burst.seed} /> : null}
      <ReplaceActivityDialog
        entry={replacing}
        activities={activities}
        onClose={dialogEvents.closeReplace}
        onReplace={dialogEvents.replace}
      />
      <SplitEntryDialog
        target={splitting}
        activities={activities}
        onClose={dialogEvents.closeSplit}
        onSplit={dialogEvents.split}
      />
      <DeleteEntryDialog
        entry={deleting}
        onClose={dialogEvents.closeDelete}
        onConfirm={dialogEvents.remove}
      />
      <AddEntryDialog
        open={adding}
        day={day}
        activities={activities}
        onClose={dialogEvents.closeAdd}
        onAdd={dialogEvents.add}
      />
    </section>
  );
}

/**
 * A block of rows clips what it draws, and its rows' handles and outlines reach this far past
 * them; the blocks bleed by as much on every side, with no effect on where the rows stand.
 */
const CHUNK_BLEED_PX = 12;

const NO_ACTIVITY_BACKGROUND = {
  light: blockBackground(undefined, [], 'light'),
  dark: blockBackground(undefined, [], 'dark'),
};

function withEndAt(entry: DisplayEntry, now: number, bounds: DayBounds): DisplayEntry {
  const endMs = Math.max(entry.startMs, Math.min(now, bounds.end));
  return endMs === entry.endMs ? entry : { ...entry, endMs };
}

/** The header's total: the stopped entries' minutes, plus the running one's up to now. */
function DayTotal({
  settledMinutes,
  runningStart,
  dayEnd,
}: {
  settledMinutes: number;
  runningStart: number | null;
  dayEnd: number;
}) {
  // Drawn again when the minute changes, not every second.
  const runningMinutes = useClockValue(
    (now) =>
      runningStart === null
        ? 0
        : Math.floor(Math.max(0, Math.min(now, dayEnd) - runningStart) / 60_000),
    runningStart !== null,
  );
  return (
    <span className="text-lg font-semibold text-foreground tabular-nums" data-slot="timeline-total">
      {formatHoursMinutes(settledMinutes + runningMinutes)}
    </span>
  );
}

/** What the magnifier shows for the drag as previewed. */
function magnifierView(
  drag: DragState,
  display: DisplayEntry[],
  backgrounds: ReadonlyMap<number, { light: string; dark: string }>,
  theme: 'light' | 'dark',
): MagnifierView | null {
  const { plan } = drag;
  const entry = display.find((item) => item.id === plan.entryId);
  if (!entry) return null;
  const block = (item: DisplayEntry) => ({
    kind: 'entry' as const,
    ms: item.endMs - item.startMs,
    background: (backgrounds.get(item.entry.activity_id) ?? NO_ACTIVITY_BACKGROUND)[
      theme === 'light' ? 'light' : 'dark'
    ],
  });
  const bar = plan.edge === 'top' ? entry.endMs : entry.startMs;
  if (plan.other) {
    const other = display.find((item) => item.id === plan.other?.id);
    if (!other) return null;
    const [upper, lower] = plan.edge === 'top' ? [other, entry] : [entry, other];
    return {
      upper: block(upper),
      lower: block(lower),
      topTime: upper.endMs,
      barTime: bar,
      bottomTime: lower.startMs,
    };
  }
  if (plan.edge === 'top') {
    const gapEnd = plan.neighbour ?? bar;
    const gap = plan.neighbour !== null ? { kind: 'gap' as const, ms: gapEnd - bar } : null;
    return {
      upper: gap,
      lower: block(entry),
      topTime: gapEnd,
      barTime: bar,
      bottomTime: entry.startMs,
    };
  }
  const gapStart = plan.neighbour ?? bar;
  const gap = plan.neighbour !== null ? { kind: 'gap' as const, ms: bar - gapStart } : null;
  return {
    upper: block(entry),
    lower: gap,
    topTime: entry.endMs,
    barTime: bar,
    bottomTime: gapStart,
  };
}
