import { memo, useCallback, useId, useMemo, useState, type PointerEvent } from 'react';
import { Pie, PieChart, ResponsiveContainer, Sector, type PieSectorShapeProps } from 'recharts';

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
    <text x={x} y={y} textAnchor={anchor} className="fill-foreground" fontSize={12}>
      <tspan x={x} dy="-0.2em" fontWeight={600}>
        {item.name}
      </tspan>
      <tspan x={x} dy="1.3em" className="fill-muted-foreground">
        {formatDuration(item.minutes)} ({formatPercent(item.percentage)})
      </tspan>
    </text>
  );
}

/**
 * The pie and its active slice. Kept apart from the card so that a redraw of the card (a new
 * "now" for the share, a loading flag) leaves the slices alone; they change only with the answer.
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
  const activeIndex = active !== null && active < slices.length ? active : null;

  const shape = useCallback(
    (props: PieSectorShapeProps) => {
      const { index, cx, cy, innerRadius, outerRadius, startAngle, endAngle, midAngle, fill } =
        props;
      const isActive = index === activeIndex;
      const slice = slices[index];
      return (
        <g data-slice={slice?.item.name} data-active={isActive ? 'true' : undefined}>
          <Sector
            cx={cx}
            cy={cy}
            innerRadius={innerRadius}
            outerRadius={isActive ? outerRadius + ACTIVE_GROWTH : outerRadius}
            startAngle={startAngle}
            endAngle={endAngle}
            fill={fill}
            stroke="#ffffff"
            strokeWidth={isActive ? 3 : 2}
          />
          {isActive && slice ? (
            <ActiveLabel
              cx={cx}
              cy={cy}
              midAngle={midAngle ?? 0}
              outerRadius={outerRadius + ACTIVE_GROWTH}
              item={slice.item}
            />
          ) : null}
        </g>
      );
    },
    [activeIndex, slices],
  );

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
      style={{ height: CHART_HEIGHT }}
      onPointerDown={onPointerDown}
      onPointerMove={(event) => {
        if (event.pointerType !== 'touch' && touching) setTouching(false);
      }}
    >
      <ResponsiveContainer width="100%" height="100%">
        <PieChart>
          <defs>
            {gradients.map((gradient) => (
              <linearGradient key={gradient.id} id={gradient.id} x1="0" y1="0" x2="1" y2="1">
                {gradientStops(gradient.colors).map((stop) => (
                  <stop key={stop.offset} offset={stop.offset} stopColor={stop.color} />
                ))}
              </linearGradient>
            ))}
          </defs>
          <Pie
            data={slices}
            dataKey="value"
            nameKey="item.name"
            outerRadius={OUTER_RADIUS}
            isAnimationActive={false}
            shape={shape}
            onMouseEnter={(_data, index) => {
              if (!touching) setActive(index);
            }}
            onMouseLeave={() => {
              if (!touching) setActive(null);
            }}
          />
        </PieChart>
      </ResponsiveContainer>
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
