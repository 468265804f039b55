import { memo, useState } from 'react';

import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from '@/components/ui/tooltip';
import { DEFAULT_ITEM_COLOR, type AreaAssignment, type Area } from '@/core/records';

import { arcPath, ringArcs } from './area-split';

const TOOLTIP_DELAY_MS = 100;
/** Where the first arc of several starts: just right of the top. */
const FIRST_ARC_DEGREES = -88.5;
const GAP_DEGREES = 3;
const INNER_RATIO = 0.55;

export interface AreaSplitRingProps {
  assignments: readonly AreaAssignment[];
  areas: readonly Pick<Area, 'id' | 'name' | 'color'>[];
  /** Width and height in pixels. */
  size: number;
}

interface Slice {
  areaId: number;
  name: string;
  color: string;
  percentage: number;
}

function slicesOf(
  assignments: readonly AreaAssignment[],
  areas: AreaSplitRingProps['areas'],
): Slice[] {
  return assignments
    .filter((assignment) => assignment.percentage > 0)
    .map((assignment) => {
      const area = areas.find((candidate) => candidate.id === assignment.area_id);
      return {
        areaId: assignment.area_id,
        name: area?.name ?? 'Unknown area',
        color: area?.color ?? DEFAULT_ITEM_COLOR,
        percentage: assignment.percentage,
      };
    });
}

function RingSvg({ slices, size }: { slices: Slice[]; size: number }) {
  const c = size / 2;
  const outer = size / 2;
  const inner = outer * INNER_RATIO;
  const [only] = slices;
  return (
    <svg
      width={size}
      height={size}
      viewBox={`0 0 ${size} ${size}`}
      aria-hidden="true"
      className="shrink-0"
    >
      {slices.length === 1 && only ? (
        <path
          d={`${arcPath(c, c, outer, inner, 0, 180)} ${arcPath(c, c, outer, inner, 180, 180)}`}
          fill={only.color}
        />
      ) : (
        ringArcs(
          slices.map((slice) => slice.percentage),
          GAP_DEGREES,
          FIRST_ARC_DEGREES,
        ).map((arc, index) => (
          <path
            key={slices[index]?.areaId ?? index}
            d={arcPath(c, c, outer, inner, arc.start, arc.sweep)}
            fill={slices[index]?.color}
          />
        ))
      )}
    </svg>
  );
}

/** The tooltip's lines: a colour dot, the area's name and its share. */
function SplitLegend({ slices }: { slices: Slice[] }) {
  return (
    <ul className="flex flex-col gap-1">
      {slices.map((slice) => (
        <li key={slice.areaId} className="flex items-center gap-1.5">
          <span
            aria-hidden="true"
            className="size-2 shrink-0 rounded-full"
            style={{ background: slice.color }}
          />
          <span>
            {slice.name}: {slice.percentage}%
          </span>
        </li>
      ))}
    </ul>
  );
}

/**
 * An activity's area shares as a small ring, with the shares in a tooltip. The tooltip is
 * mounted only once the pointer or focus first reaches the ring, so a tree of hundreds of rows
 * does not carry hundreds of idle tooltip roots.
 */
export const AreaSplitRing = memo(function AreaSplitRing({
  assignments,
  areas,
  size,
}: AreaSplitRingProps) {
  const [armed, setArmed] = useState(false);
  const slices = slicesOf(assignments, areas);
  if (slices.length === 0) return null;
  const label = slices.map((slice) => `${slice.name}: ${slice.percentage}%`).join(', ');
  const ring = (
    <span
      data-slot="area-split-ring"
      role="img"
      aria-label={label}
      tabIndex={-1}
      className="inline-flex shrink-0"
      onPointerEnter={() => setArmed(true)}
      onFocus={() => setArmed(true)}
    >
      <RingSvg slices={slices} size={size} />
    </span>
  );
  if (!armed) return ring;
  return (
    <TooltipProvider delayDuration={TOOLTIP_DELAY_MS}>
      <Tooltip>
        <TooltipTrigger asChild>{ring}</TooltipTrigger>
        <TooltipContent side="top">
          <SplitLegend slices={slices} />
        </TooltipContent>
      </Tooltip>
    </TooltipProvider>
  );
});
