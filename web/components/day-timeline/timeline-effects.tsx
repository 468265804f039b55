import { useMemo, type CSSProperties } from 'react';
import { createPortal } from 'react-dom';

import { formatTime } from '@/core/calendar';

import { formatShortLength } from './timeline-model';

const PARTICLE_COLOURS = ['#ef4444', '#f97316', '#fb923c', '#f59e0b', '#facc15', '#fde047'];

function spread(count: number, distance: [number, number], seed: number) {
  return Array.from({ length: count }, (_, index) => {
    const angle = ((index + ((seed * 7) % 3) / 3) / count) * Math.PI * 2;
    const reach = distance[0] + (((index * 37 + seed) % 100) / 100) * (distance[1] - distance[0]);
    return { dx: Math.cos(angle) * reach, dy: Math.sin(angle) * reach, index };
  });
}

/** The one-second burst where a drag closed a gap, drawn above everything at a window point. */
export function Burst({ x, y, seed }: { x: number; y: number; seed: number }) {
  const parts = useMemo(
    () => ({
      particles: spread(40, [50, 130], seed),
      smoke: spread(8, [20, 60], seed + 1),
      sparks: spread(12, [90, 170], seed + 2),
    }),
    [seed],
  );
  const style = (dx: number, dy: number, extra: CSSProperties = {}) =>
    ({ '--dx': `${dx}px`, '--dy': `${dy}px`, ...extra }) as CSSProperties;
  return createPortal(
    <div
      className="timeline-burst"
      style={{ left: x, top: y }}
      data-slot="timeline-burst"
      aria-hidden="true"
    >
      <span className="burst-flash" />
      <span className="burst-ring" />
      {parts.particles.map(({ dx, dy, index }) => (
        <span
          key={`p${index}`}
          className="burst-particle"
          style={style(dx, dy, {
            width: 4 + (index % 4),
            height: 4 + (index % 4),
            background: PARTICLE_COLOURS[index % PARTICLE_COLOURS.length],
          })}
        />
      ))}
      {parts.smoke.map(({ dx, dy, index }) => (
        <span
          key={`s${index}`}
          className="burst-smoke"
          style={style(dx, dy - 20, {
            width: 18,
            height: 18,
            '--end-scale': 2.5,
            '--duration': '1s',
          } as CSSProperties)}
        />
      ))}
      {parts.sparks.map(({ dx, dy, index }) => (
        <span
          key={`k${index}`}
          className="burst-spark"
          style={style(dx, dy, {
            rotate: `${Math.atan2(dy, dx) + Math.PI / 2}rad`,
            '--duration': '0.6s',
          } as CSSProperties)}
        />
      ))}
    </div>,
    document.body,
  );
}

export interface MagnifierBlock {
  kind: 'entry' | 'gap';
  ms: number;
  background?: string;
  label?: string;
}

export interface MagnifierView {
  /** Blocks from top to bottom, the bar between the first and the second. */
  upper: MagnifierBlock | null;
  lower: MagnifierBlock | null;
  topTime: number;
  barTime: number;
  bottomTime: number;
}

const BODY = 160;
const BAR = 14;

/** The floating panel beside the timeline that shows the dragged boundary up close. */
export function Magnifier({
  view,
  pointerY,
  timelineLeft,
}: {
  view: MagnifierView;
  pointerY: number;
  timelineLeft: number;
}) {
  const left = Math.max(10, timelineLeft - 116);
  const top = Math.min(Math.max(10, pointerY - 100), window.innerHeight - 210);
  const blocks = [view.upper, view.lower];
  const total = blocks.reduce((sum, block) => sum + (block ? Math.max(block.ms, 1) : 0), 0);
  const room = BODY - BAR;
  const height = (block: MagnifierBlock | null) =>
    block ? Math.max(20, (Math.max(block.ms, 1) / Math.max(total, 1)) * room) : 0;
  const draw = (block: MagnifierBlock | null) =>
    block ? (
      <div
        className={
          block.kind === 'gap'
            ? 'flex items-center justify-center border border-dashed border-muted-foreground/40 bg-muted text-[11px] text-muted-foreground'
            : 'flex items-center justify-center text-[11px] font-medium text-foreground'
        }
        style={{
          height: height(block),
          background: block.kind === 'entry' ? block.background : undefined,
        }}
      >
        {block.label ?? formatShortLength(block.ms)}
      </div>
    ) : null;
  return createPortal(
    <div
      data-slot="drag-magnifier"
      className="pointer-events-none fixed z-[70] w-[100px] overflow-hidden rounded-xl border bg-popover text-popover-foreground shadow-xl"
      style={{ left, top }}
      aria-hidden="true"
    >
      <div className="px-1 py-0.5 text-center text-[10px] text-muted-foreground">
        {formatTime(view.topTime)}
      </div>
      <div className="flex flex-col overflow-hidden" style={{ height: BODY }}>
        {draw(view.upper)}
        <div
          className="flex shrink-0 items-center justify-center bg-yellow-400 text-[10px] font-semibold text-black"
          style={{ height: BAR }}
        >
          {formatTime(view.barTime)}
        </div>
        {draw(view.lower)}
      </div>
      <div className="px-1 py-0.5 text-center text-[10px] text-muted-foreground">
        {formatTime(view.bottomTime)}
      </div>
    </div>,
    document.body,
  );
}
