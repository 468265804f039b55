import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type MouseEvent as ReactMouseEvent,
  type TouchEvent as ReactTouchEvent,
} from 'react';

import { haptics } from '@/components/time-tracking';

/** A mouse press becomes a drag once it moves this far in either direction. */
export const DRAG_THRESHOLD_PX = 5;
/** A touch becomes a drag when held this long... */
export const LONG_PRESS_MS = 200;
/** ...without moving further than this in either direction. */
export const LONG_PRESS_SLOP_PX = 10;
/** A touch drag this close to the top or bottom of the viewport scrolls the view. */
export const EDGE_SCROLL_ZONE_PX = 100;
export const EDGE_SCROLL_STEP_PX = 12;

export interface Point {
  x: number;
  y: number;
}

export interface TileDragOptions {
  /** The logical cell index under a viewport point, or null outside the grid. */
  locate: (x: number, y: number) => number | null;
  /** Drops the dragged activity on whatever is under the viewport point. */
  drop: (activityId: number, x: number, y: number) => void;
}

interface TouchSession {
  id: number;
  start: Point;
  dragging: boolean;
  timer: ReturnType<typeof setTimeout> | null;
  end: () => void;
}

// The page must not scroll under a finger that is dragging a tile.
const SCROLL_LOCK = { 'touch-action': 'none', overflow: 'hidden', 'overscroll-behavior': 'none' };

type SavedStyle = [property: string, value: string, priority: string][];

function lockPageScroll(): SavedStyle {
  const style = document.body.style;
  return Object.entries(SCROLL_LOCK).map(([property, value]) => {
    const saved: SavedStyle[number] = [
      property,
      style.getPropertyValue(property),
      style.getPropertyPriority(property),
    ];
    style.setProperty(property, value);
    return saved;
  });
}

function restorePageScroll(saved: SavedStyle): void {
  const style = document.body.style;
  for (const [property, value, priority] of saved) {
    if (value === '') style.removeProperty(property);
    else style.setProperty(property, value, priority);
  }
}

function scrollView(by: number): void {
  const pane = document.querySelector<HTMLElement>('[data-fullscreen-scroll]');
  if (pane) pane.scrollTop += by;
  else window.scrollBy(0, by);
}

/**
 * Mouse and touch dragging of tiles. The floating copy is moved by writing its style directly,
 * so a drag re-renders the grid only when the hovered cell changes.
 */
export function useTileDrag(options: TileDragOptions) {
  const [draggingId, setDraggingId] = useState<number | null>(null);
  const [hovered, setHovered] = useState<number | null>(null);
  const [origin, setOrigin] = useState<Point>({ x: 0, y: 0 });

  const latest = useRef(options);
  useLayoutEffect(() => {
    latest.current = options;
  });

  const floating = useRef<HTMLElement | null>(null);
  const press = useRef<(Point & { id: number }) | null>(null);
  const drag = useRef<{ id: number; kind: 'mouse' | 'touch' } | null>(null);
  const hoveredCell = useRef<number | null>(null);
  const point = useRef<Point>({ x: 0, y: 0 });
  const clickBlocked = useRef(false);
  const touch = useRef<TouchSession | null>(null);
  const scrollDirection = useRef(0);
  const scrollFrame = useRef<number | null>(null);

  const follow = useCallback((x: number, y: number) => {
    point.current = { x, y };
    const copy = floating.current;
    if (copy) {
      copy.style.left = `${x}px`;
      copy.style.top = `${y}px`;
    }
    const cell = latest.current.locate(x, y);
    if (cell !== hoveredCell.current) {
      hoveredCell.current = cell;
      setHovered(cell);
    }
  }, []);

  const begin = useCallback(
    (id: number, kind: 'mouse' | 'touch', x: number, y: number) => {
      drag.current = { id, kind };
      setOrigin({ x, y });
      setDraggingId(id);
      follow(x, y);
    },
    [follow],
  );

  const finish = useCallback((x: number, y: number) => {
    const current = drag.current;
    if (!current) return;
    drag.current = null;
    hoveredCell.current = null;
    setHovered(null);
    setDraggingId(null);
    // The click that ends a drag lands in the same frame; it must not toggle tracking.
    clickBlocked.current = true;
    requestAnimationFrame(() => {
      clickBlocked.current = false;
    });
    latest.current.drop(current.id, x, y);
  }, []);

  const stopEdgeScroll = useCallback(() => {
    scrollDirection.current = 0;
    if (scrollFrame.current !== null) cancelAnimationFrame(scrollFrame.current);
    scrollFrame.current = null;
  }, []);

  const edgeScroll = useCallback(
    (y: number) => {
      const height = window.visualViewport?.height ?? window.innerHeight;
      scrollDirection.current =
        y < EDGE_SCROLL_ZONE_PX ? -1 : y > height - EDGE_SCROLL_ZONE_PX ? 1 : 0;
      if (scrollDirection.current === 0 || scrollFrame.current !== null) return;
      const step = () => {
        scrollFrame.current = null;
        if (!drag.current || scrollDirection.current === 0) return;
        scrollView(scrollDirection.current * EDGE_SCROLL_STEP_PX);
        follow(point.current.x, point.current.y);
        scrollFrame.current = requestAnimationFrame(step);
      };
      scrollFrame.current = requestAnimationFrame(step);
    },
    [follow],
  );

  // Mouse listeners stay on the document for the life of the grid.
  useEffect(() => {
    const onMove = (event: MouseEvent) => {
      const pressed = press.current;
      if (!pressed) return;
      if (drag.current?.kind === 'mouse') {
        // The button was let go where the document could not hear it (outside the window).
        if (event.buttons === 0) {
          press.current = null;
          finish(event.clientX, event.clientY);
        } else {
          follow(event.clientX, event.clientY);
        }
        return;
      }
      if (drag.current) return;
      const dx = Math.abs(event.clientX - pressed.x);
      const dy = Math.abs(event.clientY - pressed.y);
      if (dx < DRAG_THRESHOLD_PX && dy < DRAG_THRESHOLD_PX) return;
      begin(pressed.id, 'mouse', event.clientX, event.clientY);
    };
    const onUp = (event: MouseEvent) => {
      press.current = null;
      if (drag.current?.kind === 'mouse') finish(event.clientX, event.clientY);
    };
    document.addEventListener('mousemove', onMove);
    document.addEventListener('mouseup', onUp);
    return () => {
      document.removeEventListener('mousemove', onMove);
      document.removeEventListener('mouseup', onUp);
    };
  }, [begin, finish, follow]);

  // A touch in progress when the grid goes away must not leave the page unscrollable.
  useEffect(
    () => () => {
      touch.current?.end();
      stopEdgeScroll();
    },
    [stopEdgeScroll],
  );

  const onPress = useCallback((id: number, event: ReactMouseEvent<HTMLElement>) => {
    if (event.button !== 0 || drag.current || touch.current) return;
    press.current = { id, x: event.clientX, y: event.clientY };
  }, []);

  const onTouch = useCallback(
    (id: number, event: ReactTouchEvent<HTMLElement>) => {
      const first = event.touches[0];
      if (!first || drag.current || touch.current || event.touches.length > 1) return;
      const tile = event.currentTarget;
      let lockedStyle: SavedStyle | null = null;
      point.current = { x: first.clientX, y: first.clientY };

      const session: TouchSession = {
        id,
        start: { x: first.clientX, y: first.clientY },
        dragging: false,
        timer: null,
        end: () => {
          if (session.timer !== null) clearTimeout(session.timer);
          tile.removeEventListener('touchmove', onMove);
          tile.removeEventListener('touchend', onEnd);
          tile.removeEventListener('touchcancel', onEnd);
          stopEdgeScroll();
          if (lockedStyle) restorePageScroll(lockedStyle);
          lockedStyle = null;
          if (touch.current === session) touch.current = null;
        },
      };

      function onMove(moved: TouchEvent) {
        const current = moved.touches[0];
        if (!current) return;
        if (!session.dragging) {
          const dx = Math.abs(current.clientX - session.start.x);
          const dy = Math.abs(current.clientY - session.start.y);
          if (dx > LONG_PRESS_SLOP_PX || dy > LONG_PRESS_SLOP_PX) session.end();
          else point.current = { x: current.clientX, y: current.clientY };
          return;
        }
        moved.preventDefault();
        follow(current.clientX, current.clientY);
        edgeScroll(current.clientY);
      }

      function onEnd(ended: TouchEvent) {
        if (!session.dragging) {
          // An ordinary tap: the browser's own click follows.
          session.end();
          return;
        }
        if (ended.cancelable) ended.preventDefault();
        const { x, y } = point.current;
        session.end();
        finish(x, y);
      }

      tile.addEventListener('touchmove', onMove, { passive: false });
      tile.addEventListener('touchend', onEnd);
      tile.addEventListener('touchcancel', onEnd);
      session.timer = setTimeout(() => {
        session.timer = null;
        session.dragging = true;
        lockedStyle = lockPageScroll();
        haptics.medium();
        begin(id, 'touch', point.current.x, point.current.y);
      }, LONG_PRESS_MS);
      touch.current = session;
    },
    [begin, edgeScroll, finish, follow, stopEdgeScroll],
  );

  /** True while a drag runs and in the frame after a drop: clicks then are not taps. */
  const clickIgnored = useCallback(() => drag.current !== null || clickBlocked.current, []);

  const floatingRef = useCallback((element: HTMLElement | null) => {
    floating.current = element;
  }, []);

  return { draggingId, hovered, origin, onPress, onTouch, clickIgnored, floatingRef };
}
