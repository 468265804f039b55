import { memo, useCallback, useId, useMemo, useState, type PointerEvent } from 'react';

import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '@/components/ui/card';
import type { StatisticsItem, StatisticsResult } from '@/core/records';

import {
  formatDuration,
  formatPercent,
  gradientStops,
  itemColors,
  shareText,
} from './statistics-model';

const CHART_HEIGHT = 320;
// Wide enough for the pie and an active label on either side. A fixed size draws the pie in the
// same pass as the card; a measured one would wait for the card's layout and draw it again.
const CHART_WIDTH = 480;
const OUTER_RADIUS = 90;
const ACTIVE_GROWTH = 10;
const LABEL_DISTANCE = 25;
const TAP_REACH = 120;

/**
 * The slice under a tap: its angle about the centre, counter-clockwise from three o'clock, picks
 * the first slice whose running share of the circle reaches it; a tap too far out picks none.
 */
export function sliceAtPoint(
  values: readonly number[],
  dx: number,
  dy: number,
  reach = TAP_REACH,
): number | null {
  if (Math.hypot(dx, dy) > reach) return null;
  const total = values.reduce((sum, value) => sum + value, 0);
  if (!(total > 0)) return null;
  // Screen y grows downwards; the pie counts counter-clockwise.
  let angle = (Math.atan2(-dy, dx) * 180) / Math.PI;
  if (angle < 0) angle += 360;
  let running = 0;
  for (let index = 0; index < values.length; index += 1) {
    running += ((values[index] as number) / total) * 360;
    if (angle <= running) return index;
  }
  return values.length - 1;
}

interface Slice {
  item: StatisticsItem;
  value: number;
  /** A colour, or a reference to one of the pie's gradients. */
  fill: string;
}

interface Gradient {
  id: string;
  colors: string[];
}

/**
 * The pie's slices in the answer's order, and one gradient per distinct list of colours: a year
 * holds hundreds of items but few area combinations, and every definition costs the page.
 */
export function pieSlices(
  items: readonly StatisticsItem[],
  gradientBase: string,
): { slices: Slice[]; gradients: Gradient[] } {
  const gradients = new Map<string, Gradient>();
  const slices = items
    .filter((item) => item.minutes > 0)
    .map((item) => {
      const colors = itemColors(item);
      if (colors.length < 2) return { item, value: item.minutes, fill: colors[0] as string };
      const key = colors.join(' ');
      let gradient = gradients.get(key);
      if (!gradient) {
        gradient = { id: `${gradientBase}-${gradients.size}`, colors };
        gradients.set(key, gradient);
      }
      return { item, value: item.minutes, fill: `url(#${gradient.id})` };
    });
  return { slices, gradients: [...gradients.values()] };
}

function ActiveLabel({
  cx,
  cy,
  midAngle,
  outerRadius,
  item,
}: {
  cx: number;
  cy: number;
  midAngle: number;
  outerRadius: number;
  item: StatisticsItem;
}) {
  const radians = (-midAngle * Math.PI) / 180;
  const distance = outerRadius + LABEL_DISTANCE;
  const x = cx + distance * Math.cos(radians);
  const y = cy + distance * Math.sin(radians);
  const anchor = x >= cx ? 'start' : 'end';
  return (
    <text
      x={x}
      y={y}
      textAnchor={anchor}
      className="fill-foreground"
      fontSize={12}
      pointerEvents="none"
      data-slot="slice-label"
    >
      <tspan x={x} dy="-0.2em" fontWeight={600}>
        {item.name}
      </tspan>
      <tspan x={x} dy="1.3em" className="fill-muted-foreground">
        {formatDuration(item.minutes)} ({formatPercent(item.percentage)})
      </tspan>
    </text>
  );
}

/** Each slice's angles, counter-clockwise from three o'clock, from its share of the total. */
export function sliceAngles(values: readonly number[]): { start: number; end: number }[] {
  const total = values.reduce((sum, value) => sum + value, 0);
  let running = 0;
  return values.map((value) => {
    const start = running;
    running += total > 0 ? (value / total) * 360 : 0;
    return { start, end: running };
  });
}

// The largest arc one SVG path draws: at a full turn its ends would meet and draw nothing.
const MAX_ARC = 359.999;

/**
 * The outline of a pie slice: from the centre out along `startAngle`, along the rim to
 * `endAngle` (degrees counter-clockwise from three o'clock, as the screen sees it) and back. Null
 * for a slice without width.
 */
export function sectorPath(
  cx: number,
  cy: number,
  radius: number,
  startAngle: number,
  endAngle: number,
): string | null {
  if (startAngle === endAngle || !(radius > 0)) return null;
  const sweep =
    Math.sign(endAngle - startAngle) * Math.min(Math.abs(endAngle - startAngle), MAX_ARC);
  const point = (angle: number) => {
    const radians = (-angle * Math.PI) / 180;
    return `${round(cx + Math.cos(radians) * radius)},${round(cy + Math.sin(radians) * radius)}`;
  };
  const largeArc = Math.abs(sweep) > 180 ? 1 : 0;
  const clockwise = sweep < 0 ? 1 : 0;
  return `M ${point(startAngle)} A ${radius},${radius},0,${largeArc},${clockwise},${point(startAngle + sweep)} L ${cx},${cy} Z`;
}

function round(value: number): number {
  return Math.round(value * 1e4) / 1e4;
}

interface PieSliceProps {
  index: number;
  item: StatisticsItem;
  startAngle: number;
  endAngle: number;
  fill: string;
  active: boolean;
  onEnter: (index: number) => void;
  onLeave: () => void;
}

// A slice redraws only when its own angles, fill or active state change, so hovering redraws two
// slices rather than every one of a year's. A slice is its path alone: a year draws a couple of
// hundred of them with its answer, and a wrapper each would double what that frame styles and lays
// out. The active slice's label is drawn once, by the pie.
const PieSlice = memo(function PieSlice({
  index,
  item,
  startAngle,
  endAngle,
  fill,
  active,
  onEnter,
  onLeave,
}: PieSliceProps) {
  const path = sectorPath(
    CHART_WIDTH / 2,
    CHART_HEIGHT / 2,
    active ? OUTER_RADIUS + ACTIVE_GROWTH : OUTER_RADIUS,
    startAngle,
    endAngle,
  );
  if (!path) return null;
  return (
    <path
      data-slice={item.name}
      data-active={active ? 'true' : undefined}
      d={path}
      fill={fill}
      strokeWidth={active ? 3 : undefined}
      onMouseEnter={() => onEnter(index)}
      onMouseLeave={onLeave}
    />
  );
});

/**
 * The pie and its active slice. Kept apart from the card so that a redraw of the card (a new
 * "now" for the share, a loading flag) leaves the slices alone; they change only with the answer.
 * Each slice is a plain SVG path: the chart kit's pie runs every slice through its store and
 * selectors several times per answer, and even its bare sector shape sifts each slice's props
 * one by one, which for a year of a couple of hundred activities cost more than drawing them.
 */
const DistributionPie = memo(function DistributionPie({
  items,
}: {
  items: readonly StatisticsItem[];
}) {
  const gradientBase = useId().replaceAll(':', '');
  const [active, setActive] = useState<number | null>(null);
  // Touch produces mouse events too; they are ignored until the pointer really moves.
  const [touching, setTouching] = useState(false);
  const { slices, gradients } = useMemo(
    () => pieSlices(items, gradientBase),
    [items, gradientBase],
  );
  const angles = useMemo(() => sliceAngles(slices.map((slice) => slice.value)), [slices]);
  const activeIndex = active !== null && active < slices.length ? active : null;
  const activeSlice = activeIndex === null ? undefined : slices[activeIndex];
  const activeAngles = activeIndex === null ? undefined : angles[activeIndex];

  const onEnter = useCallback(
    (index: number) => {
      if (!touching) setActive(index);
    },
    [touching],
  );
  const onLeave = useCallback(() => {
    if (!touching) setActive(null);
  }, [touching]);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.pointerType !== 'touch') return;
    setTouching(true);
    const box = event.currentTarget.getBoundingClientRect();
    const picked = sliceAtPoint(
      slices.map((slice) => slice.value),
      event.clientX - (box.left + box.width / 2),
      event.clientY - (box.top + box.height / 2),
    );
    setActive((current) => (picked === null || picked === current ? null : picked));
  };

  return (
    <div
      data-slot="pie"
      // Centred in the card; a card narrower than the chart scales it down rather than letting
      // it spill over the page. A long label may reach into the card's margin.
      className="flex justify-center"
      style={{ height: CHART_HEIGHT }}
      onPointerDown={onPointerDown}
      onPointerMove={(event) => {
        if (event.pointerType !== 'touch' && touching) setTouching(false);
      }}
    >
      <svg
        width={CHART_WIDTH}
        height={CHART_HEIGHT}
        viewBox={`0 0 ${CHART_WIDTH} ${CHART_HEIGHT}`}
        className="max-w-full overflow-visible"
        role="img"
        aria-label="Time distribution"
      >
        <defs>
          {gradients.map((gradient) => (
            <linearGradient key={gradient.id} id={gradient.id} x1="0" y1="0" x2="1" y2="1">
              {gradientStops(gradient.colors).map((stop) => (
                <stop key={stop.offset} offset={stop.offset} stopColor={stop.color} />
              ))}
            </linearGradient>
          ))}
        </defs>
        {/* The slices' border, given once: each of a year's couple of hundred paths inherits it. */}
        <g stroke="#ffffff" strokeWidth={2}>
          {slices.map((slice, index) => (
            <PieSlice
              key={slice.item.id}
              index={index}
              item={slice.item}
              startAngle={angles[index]?.start ?? 0}
              endAngle={angles[index]?.end ?? 0}
              fill={slice.fill}
              active={index === activeIndex}
              onEnter={onEnter}
              onLeave={onLeave}
            />
          ))}
        </g>
        {activeSlice && activeAngles ? (
          <ActiveLabel
            cx={CHART_WIDTH / 2}
            cy={CHART_HEIGHT / 2}
            midAngle={(activeAngles.start + activeAngles.end) / 2}
            outerRadius={OUTER_RADIUS + ACTIVE_GROWTH}
            item={activeSlice.item}
          />
        ) : null}
      </svg>
    </div>
  );
});

/** The card "Time Distribution": the period's items as a pie and the tracked share. */
export function DistributionCard({ result, now }: { result: StatisticsResult; now: Date }) {
  return (
    <Card data-tour="stats-chart" data-testid="stats-distribution">
      <CardHeader>
        <CardTitle>Time Distribution</CardTitle>
        <CardDescription>{result.period.label}</CardDescription>
      </CardHeader>
      <CardContent>
        <DistributionPie items={result.items} />
        <div className="mt-2 flex flex-wrap items-baseline justify-between gap-2 border-t pt-4 text-sm">
          <span className="font-medium">Total Tracked</span>
          <span data-testid="stats-total" className="tabular-nums">
            <span className="font-semibold">{formatDuration(result.total_minutes)}</span>{' '}
            <span className="text-muted-foreground">({shareText(result, now)})</span>
          </span>
        </div>
      </CardContent>
    </Card>
  );
}
