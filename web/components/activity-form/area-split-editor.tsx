import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';

import { DEFAULT_ITEM_COLOR, type Area } from '@/core/records';

import { arcPath, pointerAngle, polar, ringArcs, splitAtAngle } from './area-split';

const BOX = 200;
const CENTER = BOX / 2;
const OUTER = 90;
const INNER = 55;
const HANDLE_OUTER = 95;
const HANDLE_WIDTH = 16;
const GAP_DEGREES = 3;
const FIRST_ARC_DEGREES = 1.5;
const FULL_RING_AT = 99.9;

export interface SplitRow {
  area_id: number;
  percentage: number;
}

export interface AreaSplitEditorProps {
  rows: readonly SplitRow[];
  areas: readonly Pick<Area, 'id' | 'name' | 'color'>[];
  /** Receives the new percentages, one per row, when a handle is let go. */
  onCommit: (percentages: number[]) => void;
}

/**
 * The split of the area rows as a ring, with a handle at each border that drags the border
 * between two neighbouring rows. The ring follows the pointer; the form hears of it on release.
 */
export function AreaSplitEditor({ rows, areas, onCommit }: AreaSplitEditorProps) {
  const svgRef = useRef<SVGSVGElement>(null);
  const [live, setLive] = useState<number[] | null>(null);
  const [dragging, setDragging] = useState<number | null>(null);
  const [hovered, setHovered] = useState<{ index: number; x: number; y: number } | null>(null);
  const values = live ?? rows.map((row) => row.percentage);
  const latest = useRef({ values, onCommit, rows });
  latest.current = { values, onCommit, rows };

  // Releasing anywhere on the page writes the shares into the form.
  useEffect(() => {
    if (dragging === null) return;
    const release = () => {
      const { values: now, onCommit: commit, rows: current } = latest.current;
      setDragging(null);
      setLive(null);
      if (now.some((value, index) => value !== current[index]?.percentage)) commit(now);
    };
    window.addEventListener('mouseup', release);
    window.addEventListener('pointerup', release);
    window.addEventListener('touchend', release);
    window.addEventListener('touchcancel', release);
    return () => {
      window.removeEventListener('mouseup', release);
      window.removeEventListener('pointerup', release);
      window.removeEventListener('touchend', release);
      window.removeEventListener('touchcancel', release);
    };
  }, [dragging]);

  const colorOf = (areaId: number) =>
    areas.find((area) => area.id === areaId)?.color ?? DEFAULT_ITEM_COLOR;
  const nameOf = (areaId: number) => areas.find((area) => area.id === areaId)?.name ?? '';

  const onPointerMove = (event: ReactPointerEvent<SVGSVGElement>) => {
    if (dragging === null) return;
    const svg = svgRef.current;
    if (!svg) return;
    const rect = svg.getBoundingClientRect();
    const scale = rect.width > 0 ? BOX / rect.width : 1;
    const angle = pointerAngle(
      CENTER,
      CENTER,
      (event.clientX - rect.left) * scale,
      (event.clientY - rect.top) * scale,
    );
    setLive(splitAtAngle(values, dragging, angle));
  };

  const [only] = rows;
  const hoveredRow = hovered ? rows[hovered.index] : undefined;
  const full = rows.length === 1 && only !== undefined && (values[0] ?? 0) >= FULL_RING_AT;
  const arcs =
    rows.length === 1
      ? [{ start: 0, sweep: ((values[0] ?? 0) / 100) * 360 }]
      : ringArcs(values, GAP_DEGREES, FIRST_ARC_DEGREES);

  return (
    <div
      className="relative mx-auto"
      style={{ width: BOX, height: BOX }}
      data-slot="area-split-editor"
    >
      <svg
        ref={svgRef}
        width={BOX}
        height={BOX}
        viewBox={`0 0 ${BOX} ${BOX}`}
        role="img"
        aria-label={rows
          .map((row, index) => `${nameOf(row.area_id)}: ${values[index] ?? row.percentage}%`)
          .join(', ')}
        onPointerMove={onPointerMove}
        onPointerLeave={() => {
          setHovered(null);
          if (dragging === null) return;
          // Leaving the ring ends the drag as a release would.
          window.dispatchEvent(new Event('pointerup'));
        }}
        className="touch-none select-none"
      >
        {full && only ? (
          <path
            d={`${arcPath(CENTER, CENTER, OUTER, INNER, 0, 180)} ${arcPath(CENTER, CENTER, OUTER, INNER, 180, 180)}`}
            fill={colorOf(only.area_id)}
          />
        ) : (
          arcs.map((arc, index) => {
            const row = rows[index];
            if (!row) return null;
            return (
              <path
                key={row.area_id}
                data-slot="split-arc"
                d={arcPath(CENTER, CENTER, OUTER, INNER, arc.start, arc.sweep)}
                fill={colorOf(row.area_id)}
                opacity={hovered && hovered.index !== index ? 0.6 : 1}
                onPointerMove={(event) => {
                  const box = svgRef.current?.getBoundingClientRect();
                  if (!box) return;
                  setHovered({ index, x: event.clientX - box.left, y: event.clientY - box.top });
                }}
                onPointerLeave={() => setHovered(null)}
              />
            );
          })
        )}
        {rows.length > 1
          ? arcs.slice(0, -1).map((arc, index) => {
              const at = arc.start + arc.sweep + GAP_DEGREES / 2;
              const from = polar(CENTER, CENTER, INNER, at);
              const to = polar(CENTER, CENTER, HANDLE_OUTER, at);
              return (
                <line
                  key={`handle-${rows[index]?.area_id ?? index}`}
                  data-slot="split-handle"
                  x1={from.x}
                  y1={from.y}
                  x2={to.x}
                  y2={to.y}
                  stroke="transparent"
                  strokeWidth={HANDLE_WIDTH}
                  style={{ cursor: 'ew-resize' }}
                  onPointerDown={(event) => {
                    event.preventDefault();
                    setDragging(index);
                  }}
                />
              );
            })
          : null}
      </svg>
      {hoveredRow && hovered ? (
        <div
          role="tooltip"
          className="pointer-events-none absolute z-10 flex -translate-x-1/2 -translate-y-full items-center gap-1.5 rounded-md bg-foreground px-2.5 py-1.5 text-xs font-medium whitespace-nowrap text-background shadow-md"
          style={{ left: hovered.x, top: hovered.y - 8 }}
        >
          <span
            aria-hidden="true"
            className="size-2 rounded-full"
            style={{ background: colorOf(hoveredRow.area_id) }}
          />
          {nameOf(hoveredRow.area_id)}: {values[hovered.index]}%
        </div>
      ) : null}
    </div>
  );
}
