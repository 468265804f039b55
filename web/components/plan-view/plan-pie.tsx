import { useId } from 'react';
import { Cell, Pie, PieChart, ResponsiveContainer, Tooltip } from 'recharts';

import { formatGoalDuration, type PlanSlice } from './plan-model';

const CHART_HEIGHT = 320;
const OUTER_RADIUS = 100;

function SliceTooltip({
  active,
  payload,
}: {
  active?: boolean;
  payload?: readonly { payload?: unknown }[];
}) {
  const slice = payload?.[0]?.payload as PlanSlice | undefined;
  if (!active || !slice) return null;
  return (
    <div className="rounded-lg border bg-popover px-3 py-2 text-xs text-popover-foreground shadow-lg">
      <div className="font-semibold">{slice.name}</div>
      <div className="tabular-nums text-muted-foreground">{formatGoalDuration(slice.minutes)}</div>
    </div>
  );
}

/** How the period's hours are shared between the goals and the free time. */
export function PlanPie({ slices }: { slices: readonly PlanSlice[] }) {
  const gradientBase = useId().replaceAll(':', '');
  return (
    <div style={{ height: CHART_HEIGHT }} data-testid="plan-pie" data-slices={slices.length}>
      <ResponsiveContainer width="100%" height="100%">
        <PieChart>
          <defs>
            {slices.map((slice, index) =>
              slice.colors.length >= 2 ? (
                <linearGradient
                  key={slice.key}
                  id={`${gradientBase}-${index}`}
                  x1="0"
                  y1="0"
                  x2="1"
                  y2="1"
                >
                  {slice.colors.map((color, stop) => (
                    <stop
                      key={stop}
                      offset={`${(stop / (slice.colors.length - 1)) * 100}%`}
                      stopColor={color}
                    />
                  ))}
                </linearGradient>
              ) : null,
            )}
          </defs>
          <Pie
            data={[...slices]}
            dataKey="minutes"
            nameKey="name"
            outerRadius={OUTER_RADIUS}
            stroke="#ffffff"
            strokeWidth={2}
            isAnimationActive={false}
          >
            {slices.map((slice, index) => (
              <Cell
                key={slice.key}
                fill={slice.colors.length >= 2 ? `url(#${gradientBase}-${index})` : slice.colors[0]}
              />
            ))}
          </Pie>
          <Tooltip content={(props) => <SliceTooltip {...props} />} />
        </PieChart>
      </ResponsiveContainer>
    </div>
  );
}
