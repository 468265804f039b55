import { Clock, MoreVertical, Scissors, Trash2, Repeat, X } from 'lucide-react';
import {
  memo,
  useEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
  type PointerEvent,
} from 'react';

import { ActivityIcon } from '@/components/activity-icon';
import { sharedClockNow, subscribeSharedClock } from '@/components/time-tracking/shared-clock';
import { cn } from '@/components/ui/cn';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from '@/components/ui/dropdown-menu';
import { formatTimeWithSeconds } from '@/core/calendar';

import {
  CLOSING_GAP_HEIGHT,
  formatLength,
  formatLengthSeconds,
  GAP_MARGIN,
  itemHeight,
  SPLIT_MIN_MS,
  type DisplayEntry,
  type Edge,
} from './timeline-model';

export type HandleLook = 'idle' | 'touching' | 'long-press' | 'dragging';

export interface HandleEvents {
  onPointerDown: (event: PointerEvent<HTMLElement>, entryId: number, edge: Edge) => void;
  onKeyDown: (event: KeyboardEvent<HTMLElement>, entryId: number, edge: Edge) => void;
}

const LOOKS: Record<HandleLook, string> = {
  idle: 'bg-foreground/25 group-hover/handle:bg-primary/70',
  touching: 'bg-primary/60',
  'long-press': 'bg-primary scale-x-125',
  dragging: 'bg-primary scale-x-150 shadow-[0_0_0_4px] shadow-primary/25',
};

/**
 * A quick swipe that starts on a handle scrolls the day like anywhere else (the handle lets
 * vertical panning through); once a long press has turned the touch into a drag, the moves are
 * the drag's and must not scroll. Touch moves go to the element the touch began on, and only a
 * listener that is not passive, there when the touch begins, may hold the scroll back.
 */
function holdScrollWhileDragged(element: HTMLButtonElement | null) {
  if (!element) return;
  const hold = (event: TouchEvent) => {
    if (element.dataset.look === 'dragging' && event.cancelable) event.preventDefault();
  };
  element.addEventListener('touchmove', hold, { passive: false });
  return () => element.removeEventListener('touchmove', hold);
}

/** A grip on one edge of an entry (or on a seam); drags with mouse or long-press, steps with arrows. */
export const Handle = memo(function Handle({
  entryId,
  edge,
  look,
  label,
  events,
  className,
}: {
  entryId: number;
  edge: Edge;
  look: HandleLook;
  label: string;
  events: HandleEvents;
  className?: string;
}) {
  return (
    <button
      type="button"
      data-handle={edge}
      data-look={look}
      aria-label={label}
      title={`${label} (drag, or use the arrow keys)`}
      onPointerDown={(event) => events.onPointerDown(event, entryId, edge)}
      onKeyDown={(event) => events.onKeyDown(event, entryId, edge)}
      onContextMenu={(event) => event.preventDefault()}
      ref={holdScrollWhileDragged}
      className={cn(
        'group/handle absolute left-1/2 z-10 flex h-5 w-24 -translate-x-1/2 cursor-ns-resize touch-pan-y items-center justify-center rounded-full outline-none focus-visible:ring-[3px] focus-visible:ring-ring/45',
        className,
      )}
    >
      <span className={cn('h-1.5 w-12 rounded-full transition-all', LOOKS[look])} />
    </button>
  );
});

const MENU_BUTTON_CLASSES =
  'inline-flex size-8 cursor-pointer items-center justify-center rounded-lg text-foreground/70 outline-none hover:bg-background/60 focus-visible:ring-[3px] focus-visible:ring-ring/45';

const OPENING_KEYS = new Set(['Enter', ' ', 'ArrowDown']);

/**
 * An entry's actions. A day holds hundreds of entries and each menu is a stack of providers and
 * listeners, so a row draws a plain button until the menu is first asked for, then the real
 * menu, open, in its place.
 */
export const EntryMenu = memo(function EntryMenu({
  entryId,
  name,
  canSplit,
  onReplace,
  onSplit,
  onDelete,
}: {
  entryId: number;
  name: string;
  canSplit: boolean;
  onReplace: (entryId: number) => void;
  onSplit: (entryId: number) => void;
  onDelete: (entryId: number) => void;
}) {
  const [open, setOpen] = useState(false);
  const [mounted, setMounted] = useState(false);
  const label = `Actions for ${name}`;
  const icon = <MoreVertical className="size-4" aria-hidden="true" />;
  if (!mounted) {
    const openMenu = () => {
      setMounted(true);
      setOpen(true);
    };
    return (
      <button
        type="button"
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={false}
        data-state="closed"
        className={MENU_BUTTON_CLASSES}
        onPointerDown={(event) => {
          // As the menu's own trigger: the main button only, without Ctrl (a context click).
          if (event.button !== 0 || event.ctrlKey) return;
          event.preventDefault();
          openMenu();
        }}
        onKeyDown={(event) => {
          if (!OPENING_KEYS.has(event.key)) return;
          event.preventDefault();
          openMenu();
        }}
      >
        {icon}
      </button>
    );
  }
  return (
    <DropdownMenu open={open} onOpenChange={setOpen}>
      <DropdownMenuTrigger aria-label={label} className={MENU_BUTTON_CLASSES}>
        {icon}
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuItem onSelect={() => onReplace(entryId)}>
          <Repeat className="size-4" aria-hidden="true" />
          Replace Activity
        </DropdownMenuItem>
        {canSplit ? (
          <DropdownMenuItem onSelect={() => onSplit(entryId)}>
            <Scissors className="size-4" aria-hidden="true" />
            Split Entry
          </DropdownMenuItem>
        ) : null}
        <DropdownMenuSeparator />
        <DropdownMenuItem destructive onSelect={() => onDelete(entryId)}>
          <Trash2 className="size-4" aria-hidden="true" />
          Delete Entry
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
});

// The running block draws again every second; its icon, grips and menu stay as they were.
const BlockIcon = memo(function BlockIcon({
  icon,
  color,
}: {
  icon: string | null | undefined;
  color: string | null | undefined;
}) {
  return icon ? (
    <ActivityIcon icon={icon} color={color} size={28} view="timeline" />
  ) : (
    <Clock className="size-5 text-[#374151] dark:text-foreground/70" aria-hidden="true" />
  );
});

/**
 * A value worked out from the shared clock that draws its component again only when it changes:
 * a block that grows a step a minute need not draw every second.
 */
export function useClockValue<T>(select: (now: number) => T, enabled = true): T {
  const [now, setNow] = useState(sharedClockNow);
  const latest = useRef(select);
  latest.current = select;
  const value = select(enabled ? now : sharedClockNow());
  const shown = useRef(value);
  shown.current = value;
  useEffect(() => {
    if (!enabled) return;
    // Compared with the value drawn, so a second that changes nothing schedules no work at all.
    const follow = (at: number) => {
      if (!Object.is(latest.current(at), shown.current)) setNow(at);
    };
    follow(sharedClockNow());
    return subscribeSharedClock(follow);
  }, [enabled]);
  return value;
}

/**
 * A running entry's text that changes every second. Its box is sized from the text alone and
 * contained, so a new second is laid out and painted inside it, not across the row and the day;
 * the width changes only when the text gets a character longer or shorter. The second's text is
 * written straight into the box from the clock, as nothing else on the page depends on it: a
 * render of the row for every second would cost a task, a render and a commit of its own.
 */
export function RunningText({
  startMs,
  dayEnd,
  show,
  end,
}: {
  startMs: number;
  dayEnd: number;
  show: (startMs: number, endMs: number) => string;
  end?: boolean;
}) {
  const box = useRef<HTMLSpanElement>(null);
  const textAt = (now: number) => show(startMs, Math.max(startMs, Math.min(now, dayEnd)));
  const latest = useRef(textAt);
  latest.current = textAt;
  const text = textAt(sharedClockNow());
  useEffect(() => {
    const write = (now: number) => {
      const element = box.current;
      if (!element) return;
      const next = latest.current(now);
      const node = element.firstChild;
      if (node?.nodeType === Node.TEXT_NODE) {
        if (node.nodeValue !== next) node.nodeValue = next;
      } else {
        element.textContent = next;
      }
      const width = `${next.length}ch`;
      if (element.style.width !== width) element.style.width = width;
    };
    // The render may stem from an older second than the clock's present one, and it writes only
    // what changed since its own last render, not since the clock's last write: a moved start can
    // bring back a width the box no longer has.
    write(sharedClockNow());
    return subscribeSharedClock(write);
  }, [startMs, dayEnd, show]);
  return (
    <span
      ref={box}
      className={cn('timeline-clock', end && 'text-right')}
      style={{ width: `${text.length}ch` }}
    >
      {text}
    </span>
  );
}

const showEnd = (_startMs: number, endMs: number) => formatTimeWithSeconds(endMs);
const showLength = (startMs: number, endMs: number) => formatLengthSeconds(endMs - startMs);

export interface EntryRowProps {
  entry: DisplayEntry;
  /** The block's colour in the light and the dark theme; the page's theme class picks one. */
  background: string;
  darkBackground: string;
  topHandle: boolean;
  bottomHandle: boolean;
  topTouches: boolean;
  bottomTouches: boolean;
  topLook: HandleLook;
  bottomLook: HandleLook;
  events: HandleEvents;
  onReplace: (entryId: number) => void;
  onSplit: (entryId: number) => void;
  onDelete: (entryId: number) => void;
  /** The day's last millisecond: a running block grows up to now, but never past it. */
  dayEnd: number;
}

/** What a running block draws from the clock, a step at a time. */
interface RunningSteps {
  height: number;
  canSplit: boolean;
}

function EntryBlock({
  entry,
  background,
  darkBackground,
  topHandle,
  bottomHandle,
  topTouches,
  bottomTouches,
  topLook,
  bottomLook,
  events,
  onReplace,
  onSplit,
  onDelete,
  dayEnd,
  running,
}: EntryRowProps & { running?: RunningSteps }) {
  const length = entry.endMs - entry.startMs;
  const name = entry.entry.activity_name || 'Untitled activity';
  return (
    <div
      data-entry-id={entry.id}
      data-running={entry.running ? 'true' : undefined}
      className={cn(
        'relative flex shrink-0 items-start gap-3 border border-foreground/10 px-4 py-3',
        topTouches ? 'rounded-t-none' : 'rounded-t-xl',
        bottomTouches ? 'rounded-b-none' : 'rounded-b-xl',
        '[background:var(--block-light)] dark:[background:var(--block-dark)]',
        entry.running && 'timeline-running',
      )}
      style={
        {
          height: running ? running.height : itemHeight(length),
          '--block-light': background,
          '--block-dark': darkBackground,
        } as CSSProperties
      }
    >
      {topHandle ? (
        <Handle
          entryId={entry.id}
          edge="top"
          look={topLook}
          label={`Move the end of ${name}`}
          events={events}
          className="-top-2.5"
        />
      ) : null}
      <span className="mt-0.5 flex size-9 shrink-0 items-center justify-center rounded-lg bg-background/60">
        <BlockIcon icon={entry.entry.activity_icon} color={entry.entry.activity_icon_color} />
      </span>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate font-medium text-foreground">{name}</span>
          {entry.running ? (
            <span className="relative flex size-2" role="img" aria-label="Running">
              <span className="track-ping absolute inline-flex size-full rounded-full bg-red-400 opacity-75" />
              <span className="relative inline-flex size-2 rounded-full bg-red-500" />
            </span>
          ) : null}
        </div>
        <div className="text-xs text-foreground/70 tabular-nums">
          {formatTimeWithSeconds(entry.startMs)} -{' '}
          {running ? (
            <RunningText startMs={entry.startMs} dayEnd={dayEnd} show={showEnd} />
          ) : (
            formatTimeWithSeconds(entry.endMs)
          )}
        </div>
      </div>
      <div className="flex shrink-0 items-center gap-1">
        <span className="text-sm font-medium text-foreground tabular-nums" data-slot="entry-length">
          {running ? (
            <RunningText startMs={entry.startMs} dayEnd={dayEnd} show={showLength} end />
          ) : (
            formatLengthSeconds(length)
          )}
        </span>
        <EntryMenu
          entryId={entry.id}
          name={name}
          canSplit={running ? running.canSplit : length >= SPLIT_MIN_MS}
          onReplace={onReplace}
          onSplit={onSplit}
          onDelete={onDelete}
        />
      </div>
      {bottomHandle ? (
        <Handle
          entryId={entry.id}
          edge="bottom"
          look={bottomLook}
          label={`Move the start of ${name}`}
          events={events}
          className="-bottom-2.5"
        />
      ) : null}
    </div>
  );
}

/**
 * The running block alone follows the clock; the rest of the day holds still. The block itself
 * draws again only when its height or its split offer changes; its two clock texts every second.
 */
function RunningEntryBlock(props: EntryRowProps) {
  const { entry, dayEnd } = props;
  const length = (now: number) => Math.max(entry.startMs, Math.min(now, dayEnd)) - entry.startMs;
  const height = useClockValue((now) => itemHeight(length(now)));
  const canSplit = useClockValue((now) => length(now) >= SPLIT_MIN_MS);
  return <EntryBlock {...props} running={{ height, canSplit }} />;
}

function EntryRowView(props: EntryRowProps) {
  return props.entry.running ? <RunningEntryBlock {...props} /> : <EntryBlock {...props} />;
}

/** Only the running block (and a dragged one) changes from second to second. */
export const EntryRow = memo(EntryRowView, (a, b) => {
  return (
    a.dayEnd === b.dayEnd &&
    a.entry.entry === b.entry.entry &&
    a.entry.startMs === b.entry.startMs &&
    a.entry.endMs === b.entry.endMs &&
    a.entry.running === b.entry.running &&
    a.background === b.background &&
    a.darkBackground === b.darkBackground &&
    a.topHandle === b.topHandle &&
    a.bottomHandle === b.bottomHandle &&
    a.topTouches === b.topTouches &&
    a.bottomTouches === b.bottomTouches &&
    a.topLook === b.topLook &&
    a.bottomLook === b.bottomLook &&
    a.events === b.events &&
    a.onReplace === b.onReplace &&
    a.onSplit === b.onSplit &&
    a.onDelete === b.onDelete
  );
});

export const GapRow = memo(function GapRow({
  ms,
  closing,
}: {
  ms: number;
  /** A drag is closing this gap. */
  closing: boolean;
}) {
  const closed = closing && ms <= 0;
  return (
    <div
      data-slot="timeline-gap"
      className={cn(
        'flex shrink-0 items-center justify-center gap-2 rounded-xl border-2 border-dashed text-sm transition-colors',
        closed
          ? 'timeline-shake border-red-500 bg-red-500/10 text-red-600 dark:text-red-400'
          : 'border-foreground/15 text-muted-foreground',
      )}
      style={{ height: closing ? CLOSING_GAP_HEIGHT : itemHeight(ms), marginBlock: GAP_MARGIN }}
    >
      {closed ? <X className="size-4" aria-hidden="true" /> : null}
      <span>No Time Tracked</span>
      <span className="font-medium tabular-nums">{formatLength(ms)}</span>
    </div>
  );
});

export const SeamRow = memo(function SeamRow({
  entryId,
  look,
  handle,
  label,
  events,
}: {
  /** The lower (older) entry, whose end the seam is. */
  entryId: number;
  look: HandleLook;
  handle: boolean;
  label: string;
  events: HandleEvents;
}) {
  return (
    <div data-slot="timeline-seam" className="relative z-10 h-0 shrink-0">
      {handle ? (
        <Handle
          entryId={entryId}
          edge="top"
          look={look}
          label={label}
          events={events}
          className="-top-2.5"
        />
      ) : null}
    </div>
  );
});
