import {
  memo,
  useRef,
  type CSSProperties,
  type MouseEvent as ReactMouseEvent,
  type KeyboardEvent as ReactKeyboardEvent,
  type TouchEvent as ReactTouchEvent,
} from 'react';

import { ActivityIcon } from '@/components/activity-icon';
import {
  formatClock,
  formatGoalMinutes,
  goalProgress,
  goalTargetForDate,
  GoalTypeIcon,
  trackedTimeSeconds,
  useSteppedMotion,
  useTrackedSeconds,
  type GoalProgress,
} from '@/components/track';
import { cn } from '@/components/ui/cn';
import type { Activity, GoalType } from '@/core/records';

import { goalFill, nextDrawnFill, type GoalFill } from './grid-layout';

/** Inner dimensions of a tile scaled to its size, in whole pixels. */
export function tileMetrics(size: number, fullscreen: boolean) {
  const k = size / 100;
  const px = (value: number) => Math.round(value * k);
  return {
    iconBox: px(32),
    padding: px(6),
    rowHeight: px(20),
    targetText: px(10),
    goalIcon: px(14),
    timeText: px(14),
    nameText: fullscreen ? 14 : px(14),
    dot: px(8),
  };
}

const GOAL_ICON_COLORS: Record<GoalType, string> = {
  maximum: 'text-red-500',
  minimum: 'text-green-600 dark:text-green-400',
  exact: 'text-amber-500',
};

// One shade darker than the fill's hue in the light theme: the time sits on the goal fill, and
// the lighter shades fall below a readable contrast there once the fill is strong.
const TIME_COLORS: Record<GoalProgress['status'], string> = {
  success: 'text-[#166534] dark:text-[#86efac]',
  warning: 'text-[#854d0e] dark:text-[#fde047]',
  danger: 'text-[#991b1b] dark:text-[#fca5a5]',
};

/** The battery saver's ping: one step per tick, so a ping takes this many seconds. */
export const PING_STEPS = 3;

/**
 * Where the five bubbles of a running tile start, how long they take and how big they are. In
 * stepped motion every bubble takes 2 s and its delay is rounded to the step grid.
 */
const BUBBLES = [
  { left: '20%', delay: 0, steppedDelay: 0, duration: 2, size: 3 },
  { left: '50%', delay: 0.5, steppedDelay: 0.5, duration: 1.8, size: 2 },
  { left: '75%', delay: 1, steppedDelay: 1, duration: 2.2, size: 2.5 },
  { left: '35%', delay: 0.3, steppedDelay: 0.25, duration: 1.9, size: 2 },
  { left: '60%', delay: 0.8, steppedDelay: 0.75, duration: 2.1, size: 2 },
] as const;
const STEPPED_BUBBLE_SECONDS = 2;

/** The activity's icon centred in a box of `box` pixels. */
export function TileIcon({ activity, box }: { activity: Activity; box: number }) {
  return (
    <span
      className="flex shrink-0 items-center justify-center leading-none"
      style={{ width: box, height: box }}
    >
      <ActivityIcon icon={activity.icon} color={activity.icon_color} size={box} view="tile" />
    </span>
  );
}

interface TileGoal {
  target: number;
  goalType: GoalType;
}

/** Today's target of the activity's goal, when it has one that applies today. */
function tileGoal(activity: Activity): TileGoal | null {
  const goal = activity.goal;
  const target = goalTargetForDate(goal, new Date());
  if (!goal || target === null) return null;
  // Whether a goal applies depends on its target and type only, not on the time tracked.
  return goalProgress(0, target, goal.goalType).applies
    ? { target, goalType: goal.goalType }
    : null;
}

/**
 * What the parts of a tile that follow the clock need. Only those parts subscribe to it, so a
 * tick renders the digits, the fill and the battery saver's ping, never the tile around them
 * with its icon and name.
 */
interface TileClockProps {
  activity: Activity;
  running: boolean;
  start: string | null;
}

function useTileSeconds({ activity, running, start }: TileClockProps): number {
  return useTrackedSeconds({
    serverSeconds: trackedTimeSeconds(activity.todayTrackedTime),
    running,
    start,
    followDay: false,
  });
}

function tileProgress(goal: TileGoal | null, seconds: number): GoalProgress | null {
  return goal ? goalProgress(seconds / 60, goal.target, goal.goalType) : null;
}

const TileBubbles = memo(function TileBubbles({ stepped }: { stepped: boolean }) {
  return BUBBLES.map((bubble) => (
    <span
      key={bubble.left}
      className="tile-bubble"
      style={{
        left: bubble.left,
        width: bubble.size,
        animationDelay: stepped
          ? `calc(${bubble.steppedDelay}s + var(--motion-phase, 0ms))`
          : `${bubble.delay}s`,
        animationDuration: `${stepped ? STEPPED_BUBBLE_SECONDS : bubble.duration}s`,
      }}
    />
  ));
});

function GoalFillLayer({
  goal,
  size,
  bubbles,
  stepped,
  ...clock
}: TileClockProps & {
  goal: TileGoal | null;
  size: number;
  bubbles: boolean;
  stepped: boolean;
}) {
  const { running } = clock;
  const drawn = useRef<GoalFill | null>(null);
  const fill = nextDrawnFill(
    drawn.current,
    goalFill(tileProgress(goal, useTileSeconds(clock)), running),
    size,
  );
  drawn.current = fill;
  return (
    // The fill grows every tick; its own layout boundary keeps that from laying out the page
    // (a grid or flex item never is one, whatever its containment).
    <span aria-hidden="true" className="tile-layer tile-underlay">
      <span
        aria-hidden="true"
        data-slot="goal-fill"
        // While running the fill moves a sliver each second; easing every tick would keep the
        // tile in layout all the time for a change nobody can see.
        className={cn(
          'pointer-events-none absolute inset-x-0 bottom-0 overflow-hidden',
          !running && 'transition-[height] duration-700 ease-out',
        )}
        style={{ height: `calc(${fill.percent}% + 4px)` }}
      >
        <span
          className={running ? 'tile-wave' : 'block size-full'}
          style={{ background: fill.color, opacity: fill.opacity }}
        />
        {running && bubbles && <TileBubbles stepped={stepped} />}
      </span>
    </span>
  );
}

function TileTime({
  goal,
  height,
  fontSize,
  ...clock
}: TileClockProps & { goal: TileGoal | null; height: number; fontSize: number }) {
  const seconds = useTileSeconds(clock);
  const progress = tileProgress(goal, seconds);
  return (
    <span
      data-slot="tile-time"
      className={cn(
        'relative block font-bold tabular-nums',
        progress
          ? [TIME_COLORS[progress.status], 'dark:[text-shadow:0_1px_3px_rgb(0_0_0/0.45)]']
          : 'text-foreground',
      )}
      style={{ height, fontSize }}
    >
      {/* The digits change every tick; a layout boundary of their own keeps it local. */}
      <span className="tile-layer flex items-center justify-center">
        {seconds > 0 || goal !== null ? formatClock(seconds) : null}
      </span>
    </span>
  );
}

/**
 * With the animations on, the ping runs on its own. The battery saver's ping moves with the
 * tick instead, so the digits and the dot share one repaint a second rather than each waking
 * the engine.
 */
function TilePing({
  reducedAnimations,
  ...clock
}: TileClockProps & { reducedAnimations: boolean }) {
  return reducedAnimations ? <SteppedPing {...clock} /> : <PingDot step={undefined} />;
}

function SteppedPing(clock: TileClockProps) {
  return <PingDot step={useTileSeconds(clock) % PING_STEPS} />;
}

function PingDot({ step }: { step: number | undefined }) {
  return (
    <span className="tile-ping absolute inset-0 rounded-full bg-red-500/70" data-ping-step={step} />
  );
}

export interface ActivityTileProps {
  activity: Activity;
  running: boolean;
  /** Start of the running entry's part of today; only the running tile gets one. */
  start: string | null;
  size: number;
  fullscreen: boolean;
  /** The tile is being dragged: it stays in place, faded, while its copy follows the pointer. */
  lifted: boolean;
  tourMark: string;
  reducedAnimations: boolean;
  onActivate: (activityId: number) => void;
  onPress: (activityId: number, event: ReactMouseEvent<HTMLElement>) => void;
  onTouch: (activityId: number, event: ReactTouchEvent<HTMLElement>) => void;
  /** The cell a tile lifted by keyboard would be dropped on holds this tile. */
  targeted?: boolean;
  /** The id of the text that tells how to use a tile from the keyboard. */
  describedBy?: string;
  onKeyDown?: (activityId: number, event: ReactKeyboardEvent<HTMLElement>) => void;
  onKeyUp?: (activityId: number, event: ReactKeyboardEvent<HTMLElement>) => void;
  onBlur?: () => void;
}

/** One activity of the grid: a click starts, switches or stops it; a drag moves it. */
export const ActivityTile = memo(function ActivityTile({
  activity,
  running,
  start,
  size,
  fullscreen,
  lifted,
  tourMark,
  reducedAnimations,
  onActivate,
  onPress,
  onTouch,
  targeted = false,
  describedBy,
  onKeyDown,
  onKeyUp,
  onBlur,
}: ActivityTileProps) {
  const goal = tileGoal(activity);
  const motion = useSteppedMotion(running && !reducedAnimations);
  const m = tileMetrics(size, fullscreen);

  return (
    <button
      type="button"
      title={activity.name}
      aria-pressed={running}
      data-tour={tourMark}
      data-activity-id={activity.id}
      data-running={running ? 'true' : undefined}
      draggable={false}
      aria-describedby={describedBy}
      onClick={() => onActivate(activity.id)}
      onKeyDown={onKeyDown && ((event) => onKeyDown(activity.id, event))}
      onKeyUp={onKeyUp && ((event) => onKeyUp(activity.id, event))}
      onBlur={onBlur}
      onMouseDown={(event) => onPress(activity.id, event)}
      onTouchStart={(event) => onTouch(activity.id, event)}
      onContextMenu={(event) => event.preventDefault()}
      className={cn(
        'group tile-contained relative flex cursor-pointer flex-col overflow-hidden rounded-xl border bg-card text-card-foreground shadow-xs select-none',
        'transition-[transform,opacity,box-shadow,border-color] duration-150 [-webkit-touch-callout:none]',
        'outline-none hover:border-primary/40 hover:shadow-md focus-visible:ring-[3px] focus-visible:ring-ring/45',
        running ? 'border-red-500/60' : 'border-border',
        lifted && 'scale-90 opacity-40',
        targeted && 'outline-2 -outline-offset-2 outline-primary/60 outline-dashed',
        motion.className,
      )}
      style={
        { width: size, height: size, padding: m.padding, ...motion.style } satisfies CSSProperties
      }
    >
      <GoalFillLayer
        goal={goal}
        activity={activity}
        running={running}
        start={start}
        size={size}
        bubbles={!reducedAnimations}
        stepped={motion.className !== undefined}
      />
      {running && (
        <span
          aria-hidden="true"
          className="tile-ring pointer-events-none absolute inset-0 rounded-[inherit]"
        />
      )}

      <span
        className="flex items-center justify-end gap-0.5 font-medium text-foreground/80 tabular-nums"
        style={{ height: m.rowHeight, fontSize: m.targetText }}
      >
        {goal && (
          <>
            <span>{formatGoalMinutes(goal.target)}</span>
            <span
              className={cn('flex [&>svg]:size-full', running && 'tile-blink')}
              style={{ width: m.goalIcon, height: m.goalIcon }}
            >
              <GoalTypeIcon goalType={goal.goalType} className={GOAL_ICON_COLORS[goal.goalType]} />
            </span>
          </>
        )}
      </span>

      <span className="flex min-h-0 flex-1 flex-col items-center justify-center">
        <span className={cn('flex', running && 'tile-glow')}>
          <TileIcon activity={activity} box={m.iconBox} />
        </span>
        <span
          className="block w-full shrink-0 truncate text-center leading-[1.3] font-medium"
          style={{ fontSize: m.nameText }}
        >
          {activity.name}
        </span>
      </span>

      <TileTime
        goal={goal}
        activity={activity}
        running={running}
        start={start}
        height={m.rowHeight}
        fontSize={m.timeText}
      />

      {running && (
        <span
          aria-hidden="true"
          className="pointer-events-none absolute"
          style={{ left: m.padding, bottom: m.padding, width: m.dot, height: m.dot }}
        >
          <TilePing
            activity={activity}
            running={running}
            start={start}
            reducedAnimations={reducedAnimations}
          />
          <span className="absolute inset-0 rounded-full bg-red-500" />
        </span>
      )}
    </button>
  );
});

/** The copy of a tile that follows the pointer during a drag. */
export function FloatingTile({
  activity,
  size,
  fullscreen,
  x,
  y,
  elementRef,
}: {
  activity: Activity;
  size: number;
  fullscreen: boolean;
  x: number;
  y: number;
  elementRef: (element: HTMLDivElement | null) => void;
}) {
  const m = tileMetrics(size, fullscreen);
  return (
    <div
      ref={elementRef}
      aria-hidden="true"
      data-slot="floating-tile"
      className="pointer-events-none fixed z-50 flex flex-col items-center justify-center gap-1 rounded-xl border border-primary/50 bg-card text-card-foreground shadow-2xl"
      style={{
        width: size,
        height: size,
        padding: m.padding,
        left: x,
        top: y,
        transform: 'translate(-50%, -50%) scale(1.05)',
      }}
    >
      <TileIcon activity={activity} box={m.iconBox} />
      <span
        className="block w-full truncate text-center leading-tight font-medium"
        style={{ fontSize: m.nameText }}
      >
        {activity.name}
      </span>
    </div>
  );
}
