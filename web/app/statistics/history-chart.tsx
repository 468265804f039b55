import {
  Area,
  CartesianGrid,
  ComposedChart,
  Line,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from 'recharts';

import { Badge } from '@/components/ui/badge';
import { formatDateRange, isDayKey, parseDayKey } from '@/core/calendar';
import type { GoalType, StatisticsHistory } from '@/core/records';

import { GOAL_AMBER, GOAL_GREEN, GOAL_RED } from './goal-colors';
import {
  axisTicks,
  chartMax,
  EMPTY_AXIS_MAX,
  GOAL_NAMES,
  goalMet,
  hasGoal,
  trendLine,
} from './history-model';
import { formatDuration } from './statistics-model';

interface Row {
  label: string;
  start: string;
  end: string;
  minutes: number;
  goal: number | null;
  zone: [number, number] | null;
  zoneLow: number | null;
  zoneHigh: number | null;
  trend: number | null;
  met: boolean | null;
}

function rowsOf(history: StatisticsHistory, max: number, smoothness: number): Row[] {
  const type = history.goal_type;
  const trend = trendLine(
    history.data_points.map((point) => point.minutes),
    smoothness,
  );
  return history.data_points.map((point, index) => {
    const goal = point.goal_minutes;
    let zone: [number, number] | null = null;
    if (type !== null && goal !== null) {
      if (type === 'minimum') zone = [goal, max];
      else if (type === 'maximum') zone = [0, goal];
      else zone = [goal * 0.9, goal * 1.1];
    }
    return {
      label: point.period_label,
      start: point.start_date,
      end: point.end_date,
      minutes: point.minutes,
      goal,
      zone,
      zoneLow: type === 'exact' && zone ? zone[0] : null,
      zoneHigh: type === 'exact' && zone ? zone[1] : null,
      trend: trend ? (trend[index] ?? null) : null,
      met: goalMet(type, point.minutes, goal),
    };
  });
}

function dayRange(start: string, end: string): string {
  if (!isDayKey(start) || !isDayKey(end)) return '';
  return formatDateRange(parseDayKey(start), parseDayKey(end));
}

function PointTooltip({
  active,
  payload,
  goalType,
}: {
  active?: boolean;
  payload?: readonly { payload?: unknown }[];
  goalType: GoalType | null;
}) {
  const row = payload?.[0]?.payload as Row | undefined;
  if (!active || !row) return null;
  return (
    <div className="rounded-lg border bg-popover px-3 py-2 text-xs text-popover-foreground shadow-lg">
      <div className="font-semibold">{row.label}</div>
      <div className="text-muted-foreground">{dayRange(row.start, row.end)}</div>
      <div className="mt-1 flex items-center gap-2">
        <span className="font-medium tabular-nums">{formatDuration(row.minutes)}</span>
        {row.met === null ? null : (
          <Badge variant={row.met ? 'success' : 'destructive'}>
            {row.met ? 'Goal met' : 'Goal not met'}
          </Badge>
        )}
      </div>
      {goalType !== null && row.goal !== null ? (
        <div className="mt-0.5 text-muted-foreground">
          {GOAL_NAMES[goalType]}: {formatDuration(row.goal)}
        </div>
      ) : null}
    </div>
  );
}

interface DotProps {
  cx?: number;
  cy?: number;
  payload?: Row;
  index?: number;
}

export interface HistoryChartProps {
  history: StatisticsHistory;
  color: string;
  smoothness: number;
}

/** Minutes per period against the goal, with the zone of acceptable values and a trend. */
export function HistoryChart({ history, color, smoothness }: HistoryChartProps) {
  const withGoal = hasGoal(history);
  const goalType = withGoal ? history.goal_type : null;
  const largest = history.data_points.reduce((max, point) => Math.max(max, point.minutes), 0);
  // Without a goal the axis just fits the values; an all-zero series still gets an hour.
  const max = withGoal ? chartMax(history) : largest > 0 ? largest : EMPTY_AXIS_MAX;
  const ticks = axisTicks(max);
  const top = withGoal ? max : (ticks.at(-1) ?? max);
  const rows = rowsOf(history, top, smoothness);
  const trendShown = smoothness > 0;
  const dotColor = (row: Row | undefined) =>
    row?.met === true ? GOAL_GREEN : row?.met === false ? GOAL_RED : color;

  const dot = ({ cx, cy, payload, index }: DotProps) =>
    cx === undefined || cy === undefined ? (
      <g key={index} />
    ) : (
      <circle
        key={index}
        cx={cx}
        cy={cy}
        r={4}
        fill={dotColor(payload)}
        stroke="#ffffff"
        strokeWidth={1.5}
        data-met={payload?.met === null ? undefined : String(payload?.met)}
      />
    );
  const activeDot = ({ cx, cy, payload, index }: DotProps) =>
    cx === undefined || cy === undefined ? (
      <g key={index} />
    ) : (
      <circle
        key={index}
        cx={cx}
        cy={cy}
        r={6}
        fill={dotColor(payload)}
        stroke="#ffffff"
        strokeWidth={2}
      />
    );

  return (
    <ResponsiveContainer width="100%" height="100%">
      <ComposedChart data={rows} margin={{ top: 8, right: 12, bottom: 0, left: 4 }}>
        <CartesianGrid strokeDasharray="3 3" className="stroke-border" vertical={false} />
        <XAxis
          dataKey="label"
          interval="preserveStartEnd"
          tick={{ fontSize: 11 }}
          tickLine={false}
          minTickGap={12}
          className="fill-muted-foreground"
        />
        <YAxis
          domain={[0, top]}
          ticks={withGoal ? undefined : ticks}
          allowDataOverflow={false}
          tickFormatter={(value: number) => formatDuration(value)}
          tick={{ fontSize: 11 }}
          width={56}
          tickLine={false}
        />
        {withGoal ? (
          <Area
            dataKey="zone"
            name="Zone"
            stroke="none"
            fill={GOAL_GREEN}
            fillOpacity={0.15}
            isAnimationActive={false}
            connectNulls
            activeDot={false}
            tooltipType="none"
          />
        ) : null}
        {goalType === 'exact' ? (
          <>
            <Line
              dataKey="zoneLow"
              stroke={GOAL_GREEN}
              strokeWidth={1}
              strokeDasharray="4 4"
              dot={false}
              activeDot={false}
              isAnimationActive={false}
              tooltipType="none"
            />
            <Line
              dataKey="zoneHigh"
              stroke={GOAL_GREEN}
              strokeWidth={1}
              strokeDasharray="4 4"
              dot={false}
              activeDot={false}
              isAnimationActive={false}
              tooltipType="none"
            />
            <Line
              dataKey="goal"
              name="Target"
              stroke={GOAL_GREEN}
              strokeWidth={1}
              strokeDasharray="2 3"
              dot={false}
              activeDot={false}
              isAnimationActive={false}
              tooltipType="none"
            />
          </>
        ) : withGoal ? (
          <Line
            dataKey="goal"
            name="Goal"
            stroke={GOAL_AMBER}
            strokeWidth={2}
            strokeDasharray="6 4"
            dot={false}
            activeDot={false}
            isAnimationActive={false}
            tooltipType="none"
          />
        ) : null}
        <Line
          dataKey="minutes"
          name="Tracked"
          stroke={color}
          strokeWidth={trendShown ? 1.5 : 2.5}
          strokeOpacity={trendShown ? 0.4 : 1}
          dot={dot}
          activeDot={activeDot}
          isAnimationActive={false}
        />
        {trendShown ? (
          <Line
            dataKey="trend"
            name="Trend"
            stroke={color}
            strokeWidth={3}
            dot={false}
            activeDot={false}
            isAnimationActive={false}
            tooltipType="none"
          />
        ) : null}
        <Tooltip content={(props) => <PointTooltip {...props} goalType={goalType} />} />
      </ComposedChart>
    </ResponsiveContainer>
  );
}
