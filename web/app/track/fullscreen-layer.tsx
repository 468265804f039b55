import { Maximize2, Minimize2 } from 'lucide-react';
import { useEffect, useRef, useState, type ReactNode } from 'react';

import { cn } from '@/components/ui/cn';

import {
  decideGesture,
  dragOffset,
  paneAfterDrag,
  paneAfterWheel,
  wheelDelta,
  WHEEL_SETTLE_MS,
  type Pane,
} from './fullscreen';

export function FullscreenButton({
  fullscreen,
  onClick,
  className,
}: {
  fullscreen: boolean;
  onClick: () => void;
  className?: string;
}) {
  const title = fullscreen ? 'Exit fullscreen' : 'Fullscreen';
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      data-slot="fullscreen-button"
      onClick={onClick}
      className={cn(
        'inline-flex size-8 cursor-pointer items-center justify-center rounded-lg text-muted-foreground transition-colors hover:bg-muted hover:text-foreground',
        className,
      )}
    >
      {fullscreen ? <Minimize2 className="size-4" /> : <Maximize2 className="size-4" />}
    </button>
  );
}

interface Gesture {
  pointerId: number;
  mouse: boolean;
  x: number;
  y: number;
  decided: 'horizontal' | 'vertical' | null;
}

export interface FullscreenLayerProps {
  pane: Pane;
  onPaneChange: (pane: Pane) => void;
  onExitButton: () => void;
  tracking: ReactNode;
  history: ReactNode;
}

function windowWidth(): number {
  return window.innerWidth || document.documentElement.clientWidth || 1;
}

/**
 * The fullscreen surface: a strip of two panes, tracking and history, moved by the dots, the
 * arrow keys, a sideways drag or a sideways wheel.
 */
export function FullscreenLayer({
  pane,
  onPaneChange,
  onExitButton,
  tracking,
  history,
}: FullscreenLayerProps) {
  const [dragDx, setDragDx] = useState<number | null>(null);
  const [width, setWidth] = useState(windowWidth);
  const gesture = useRef<Gesture | null>(null);
  const swallowClick = useRef(false);
  const wheel = useRef<{ sum: number; timer: number | null }>({ sum: 0, timer: null });
  const paneRef = useRef(pane);
  paneRef.current = pane;
  const trackingPane = useRef<HTMLElement>(null);
  const historyPane = useRef<HTMLElement>(null);

  // Leaving gives focus back to the fullscreen button the screen shows again.
  useEffect(() => {
    const before = document.activeElement;
    return () => {
      if (before instanceof HTMLElement && before !== document.body && before.isConnected) {
        before.focus();
        return;
      }
      document.querySelector<HTMLElement>('[data-slot="fullscreen-button"]')?.focus();
    };
  }, []);

  // Focus follows the pane on show: the hidden one is inert, so focus left there would be lost.
  useEffect(() => {
    const shown = (pane === 'tracking' ? trackingPane : historyPane).current;
    if (shown && !shown.contains(document.activeElement)) shown.focus({ preventScroll: true });
  }, [pane]);

  useEffect(() => {
    const onResize = () => setWidth(windowWidth());
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);

  useEffect(
    () => () => {
      if (wheel.current.timer !== null) window.clearTimeout(wheel.current.timer);
    },
    [],
  );

  const endDrag = (clientX: number | null) => {
    const current = gesture.current;
    gesture.current = null;
    if (!current || current.decided !== 'horizontal') return;
    const dx = clientX === null ? (dragDx ?? 0) : clientX - current.x;
    setDragDx(null);
    if (current.mouse) swallowClick.current = true;
    onPaneChange(paneAfterDrag(paneRef.current, dx, width));
  };

  const offset =
    dragDx === null ? (pane === 'tracking' ? 0 : -width) : dragOffset(pane, dragDx, width);

  return (
    <div
      data-slot="fullscreen-layer"
      className="fixed inset-0 z-40 touch-pan-y overflow-hidden bg-background select-none"
      onPointerDown={(event) => {
        if (event.pointerType === 'mouse' && event.button !== 0) return;
        // A press on a tile belongs to the tile grid's own dragging.
        if ((event.target as Element).closest?.('[data-tour^="activity-tile"]')) return;
        gesture.current = {
          pointerId: event.pointerId,
          mouse: event.pointerType === 'mouse',
          x: event.clientX,
          y: event.clientY,
          decided: null,
        };
      }}
      onPointerMove={(event) => {
        const current = gesture.current;
        if (!current || current.pointerId !== event.pointerId) return;
        const dx = event.clientX - current.x;
        const dy = event.clientY - current.y;
        if (current.decided === null) {
          current.decided = decideGesture(dx, dy);
          if (current.decided === 'vertical') {
            gesture.current = null;
            return;
          }
        }
        if (current.decided === 'horizontal') setDragDx(dx);
      }}
      onPointerUp={(event) => {
        if (gesture.current?.pointerId === event.pointerId) endDrag(event.clientX);
      }}
      onPointerCancel={() => endDrag(null)}
      onPointerLeave={(event) => {
        if (event.pointerType === 'mouse' && gesture.current) endDrag(event.clientX);
      }}
      onClickCapture={(event) => {
        if (!swallowClick.current) return;
        swallowClick.current = false;
        event.stopPropagation();
        event.preventDefault();
      }}
      onWheel={(event) => {
        const delta = wheelDelta(event);
        if (delta === 0) return;
        const state = wheel.current;
        state.sum += delta;
        if (state.timer !== null) window.clearTimeout(state.timer);
        state.timer = window.setTimeout(() => {
          const sum = state.sum;
          state.sum = 0;
          state.timer = null;
          onPaneChange(paneAfterWheel(paneRef.current, sum));
        }, WHEEL_SETTLE_MS);
      }}
    >
      <div
        data-slot="fullscreen-strip"
        data-pane={pane}
        className={cn(
          'flex h-full',
          dragDx === null && 'transition-transform duration-300 ease-out',
        )}
        style={{ width: width * 2, transform: `translate3d(${offset}px, 0, 0)` }}
      >
        <section
          ref={trackingPane}
          data-fullscreen-scroll=""
          data-pane-name="tracking"
          aria-label="Tracking"
          tabIndex={-1}
          inert={pane !== 'tracking'}
          className="h-full overflow-y-auto px-4 pt-14 pb-16 focus:outline-none sm:px-8"
          style={{ width }}
        >
          {tracking}
        </section>
        <section
          ref={historyPane}
          data-fullscreen-scroll=""
          data-pane-name="history"
          aria-label="History"
          tabIndex={-1}
          inert={pane !== 'history'}
          className="h-full overflow-y-auto px-4 pt-14 pb-16 focus:outline-none sm:px-8"
          style={{ width }}
        >
          {history}
        </section>
      </div>
      <FullscreenButton
        fullscreen
        onClick={onExitButton}
        className="absolute top-3 right-3 bg-card/80 shadow-sm backdrop-blur"
      />
      <div className="absolute inset-x-0 bottom-4 flex justify-center gap-2">
        {(['tracking', 'history'] as const).map((name) => (
          <button
            key={name}
            type="button"
            aria-label={name === 'tracking' ? 'Show tracking' : 'Show history'}
            disabled={pane === name}
            onClick={() => onPaneChange(name)}
            className={cn(
              'size-2.5 cursor-pointer rounded-full transition-colors disabled:cursor-default',
              pane === name
                ? 'bg-foreground'
                : 'bg-muted-foreground/40 hover:bg-muted-foreground/70',
            )}
          />
        ))}
      </div>
    </div>
  );
}
