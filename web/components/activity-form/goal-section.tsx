import { Button } from '@/components/ui/button';
import { Checkbox } from '@/components/ui/checkbox';
import { cn } from '@/components/ui/cn';
import type { CustomSchedule, GoalPeriodType, GoalType } from '@/core/records';

import type { FormValues } from './form-model';
import {
  formatDuration,
  formatHoursMinutes,
  MAX_DAY_MINUTES,
  MONTH_KEYS,
  scheduleTotal,
  WEEKDAYS,
} from './goal-text';

const GOAL_TYPES: { value: GoalType; label: string }[] = [
  { value: 'minimum', label: 'Minimum' },
  { value: 'maximum', label: 'Maximum' },
  { value: 'exact', label: 'Exact' },
];

const PERIODS: { value: GoalPeriodType; label: string }[] = [
  { value: 'daily', label: 'Daily' },
  { value: 'workday', label: 'Workday (Mon-Fri)' },
  { value: 'weekend', label: 'Weekend (Sat-Sun)' },
  { value: 'weekly', label: 'Weekly' },
  { value: 'monthly', label: 'Monthly' },
];

const LATE_DATES = ['29', '30', '31'];

function clampMinutes(value: number): number {
  return Math.min(MAX_DAY_MINUTES, Math.max(0, Math.round(value)));
}

function StepButton({
  label,
  onClick,
  title,
}: {
  label: string;
  onClick: () => void;
  title: string;
}) {
  return (
    <Button
      type="button"
      variant="outline"
      size="sm"
      className="h-7 min-w-8 px-1.5 tabular-nums"
      aria-label={title}
      onClick={onClick}
    >
      {label}
    </Button>
  );
}

/** Hours and minutes steppers for one duration, limited to 0 to 1,440 minutes. */
export function DurationStepper({
  minutes,
  onChange,
  label,
}: {
  minutes: number;
  onChange: (minutes: number) => void;
  /** Names the buttons for assistive technology ("Target", "Monday" ...). */
  label: string;
}) {
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  const change = (delta: number) => onChange(clampMinutes(minutes + delta));
  return (
    <div className="flex flex-wrap items-center gap-x-4 gap-y-2" data-slot="duration-stepper">
      <div className="flex items-center gap-1">
        <StepButton label="−10" title={`${label}: 10 hours less`} onClick={() => change(-600)} />
        <StepButton label="−" title={`${label}: 1 hour less`} onClick={() => change(-60)} />
        <span className="w-10 text-center text-sm font-semibold tabular-nums" data-slot="hours">
          {hours}h
        </span>
        <StepButton label="+" title={`${label}: 1 hour more`} onClick={() => change(60)} />
        <StepButton label="+10" title={`${label}: 10 hours more`} onClick={() => change(600)} />
      </div>
      <div className="flex items-center gap-1">
        <StepButton label="−10" title={`${label}: 10 minutes less`} onClick={() => change(-10)} />
        <StepButton label="−" title={`${label}: 1 minute less`} onClick={() => change(-1)} />
        <span className="w-10 text-center text-sm font-semibold tabular-nums" data-slot="minutes">
          {rest}m
        </span>
        <StepButton label="+" title={`${label}: 1 minute more`} onClick={() => change(1)} />
        <StepButton label="+10" title={`${label}: 10 minutes more`} onClick={() => change(10)} />
      </div>
    </div>
  );
}

function valueOf(schedule: CustomSchedule['schedule'], key: string): number {
  const value = schedule[key];
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

function ScheduleFooter({ label, total }: { label: string; total: number }) {
  return (
    <div className="flex items-center justify-between border-t pt-2 text-sm">
      <span className="text-muted-foreground">{label}</span>
      <span className="font-semibold tabular-nums">{formatDuration(total)}</span>
    </div>
  );
}

function WeeklySchedule({
  schedule,
  onChange,
}: {
  schedule: CustomSchedule;
  onChange: (schedule: CustomSchedule) => void;
}) {
  const entries = schedule.schedule;
  const total = scheduleTotal(schedule);
  const toggle = (day: string, on: boolean) => {
    const next = Object.fromEntries(Object.entries(entries).filter(([key]) => key !== day));
    if (on) next[day] = 0;
    onChange({ type: 'weekly', schedule: next });
  };
  return (
    <div className="flex flex-col gap-3" data-tour="goal-duration">
      <div className="flex items-center justify-between">
        <span className="text-sm font-medium">Weekly Schedule</span>
        <span className="text-xs text-muted-foreground tabular-nums">
          Total: {formatHoursMinutes(total)}
        </span>
      </div>
      <ul className="flex flex-col gap-2">
        {WEEKDAYS.map((day) => {
          const ticked = day in entries && entries[day] !== null;
          const label = day.charAt(0).toUpperCase() + day.slice(1);
          return (
            <li key={day} className="flex flex-col gap-2 rounded-lg border px-3 py-2">
              <label className="flex cursor-pointer items-center gap-2 text-sm">
                <Checkbox checked={ticked} onCheckedChange={(on) => toggle(day, on === true)} />
                {label}
              </label>
              {ticked ? (
                <DurationStepper
                  label={label}
                  minutes={valueOf(entries, day)}
                  onChange={(minutes) =>
                    onChange({ type: 'weekly', schedule: { ...entries, [day]: minutes } })
                  }
                />
              ) : null}
            </li>
          );
        })}
      </ul>
      <ScheduleFooter label="Weekly Total" total={total} />
    </div>
  );
}

function MonthlySchedule({
  schedule,
  onChange,
}: {
  schedule: CustomSchedule;
  onChange: (schedule: CustomSchedule) => void;
}) {
  const entries = schedule.schedule;
  const total = scheduleTotal(schedule);
  const ticked = (key: string) => key in entries && entries[key] !== null;
  const toggle = (key: string) => {
    const next = Object.fromEntries(Object.entries(entries).filter(([other]) => other !== key));
    if (!ticked(key)) next[key] = 0;
    onChange({ type: 'monthly', schedule: next });
  };
  const rows = MONTH_KEYS.filter(ticked);
  return (
    <div className="flex flex-col gap-3" data-tour="goal-duration">
      <div className="flex items-center justify-between">
        <span className="text-sm font-medium">Monthly Schedule</span>
        <span className="text-xs text-muted-foreground tabular-nums">
          Total: {formatDuration(total)}
        </span>
      </div>
      <div className="grid grid-cols-7 gap-1">
        {MONTH_KEYS.filter((key) => key !== 'last').map((key) => (
          <button
            key={key}
            type="button"
            aria-pressed={ticked(key)}
            onClick={() => toggle(key)}
            className={cn(
              'h-8 cursor-pointer rounded-md border text-xs tabular-nums transition-colors',
              ticked(key) ? 'border-primary bg-primary text-primary-foreground' : 'hover:bg-muted',
            )}
          >
            {key}
          </button>
        ))}
      </div>
      <Button
        type="button"
        variant={ticked('last') ? 'default' : 'outline'}
        size="sm"
        aria-pressed={ticked('last')}
        onClick={() => toggle('last')}
      >
        Last day of month
      </Button>
      {LATE_DATES.some(ticked) ? (
        <p className="text-xs text-muted-foreground">
          Days 29-31 will fall back to the last available day in shorter months (e.g., day 31 → day
          30 in April)
        </p>
      ) : null}
      {rows.length > 0 ? (
        <ul className="flex flex-col gap-2">
          {rows.map((key) => {
            const label = key === 'last' ? 'Last' : `Day ${key}`;
            return (
              <li key={key} className="flex flex-col gap-2 rounded-lg border px-3 py-2">
                <span className="text-sm">{label}</span>
                <DurationStepper
                  label={label}
                  minutes={valueOf(entries, key)}
                  onChange={(minutes) =>
                    onChange({ type: 'monthly', schedule: { ...entries, [key]: minutes } })
                  }
                />
              </li>
            );
          })}
        </ul>
      ) : null}
      <ScheduleFooter label="Monthly Total" total={total} />
    </div>
  );
}

export interface GoalFieldsProps {
  values: FormValues;
  onChange: (change: Partial<FormValues>) => void;
  /** Schedule keys the service wrote that no day or date names (left out on save). */
  droppedKeys: readonly string[];
}

/** The goal section's body: type, period and the target or schedule. */
export function GoalFields({ values, onChange, droppedKeys }: GoalFieldsProps) {
  const choosePeriod = (periodType: GoalPeriodType) => {
    if (periodType === values.periodType) return;
    onChange({
      periodType,
      customSchedule:
        periodType === 'weekly' || periodType === 'monthly'
          ? { type: periodType, schedule: {} }
          : null,
    });
  };
  const schedule = values.customSchedule;
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-2" data-tour="goal-type">
        <span className="text-sm font-medium">Goal Type</span>
        <div className="grid grid-cols-3 gap-2" role="radiogroup" aria-label="Goal Type">
          {GOAL_TYPES.map((type) => (
            <Button
              key={type.value}
              type="button"
              role="radio"
              aria-checked={values.goalType === type.value}
              variant={values.goalType === type.value ? 'default' : 'outline'}
              size="sm"
              onClick={() => onChange({ goalType: type.value })}
            >
              {type.label}
            </Button>
          ))}
        </div>
      </div>
      <div className="flex flex-col gap-2" data-tour="goal-period">
        <span className="text-sm font-medium">Period Strategy</span>
        <div className="flex flex-wrap gap-2" role="radiogroup" aria-label="Period Strategy">
          {PERIODS.map((period) => (
            <Button
              key={period.value}
              type="button"
              role="radio"
              aria-checked={values.periodType === period.value}
              variant={values.periodType === period.value ? 'default' : 'outline'}
              size="sm"
              onClick={() => choosePeriod(period.value)}
            >
              {period.label}
            </Button>
          ))}
        </div>
      </div>
      {droppedKeys.length > 0 ? (
        <p className="text-xs text-amber-700 dark:text-amber-400" data-slot="dropped-keys">
          The saved schedule held entries no day or date names ({droppedKeys.join(', ')}); they are
          left out when you save.
        </p>
      ) : null}
      {values.periodType === 'weekly' && schedule?.type === 'weekly' ? (
        <WeeklySchedule
          schedule={schedule}
          onChange={(customSchedule) => onChange({ customSchedule })}
        />
      ) : values.periodType === 'monthly' && schedule?.type === 'monthly' ? (
        <MonthlySchedule
          schedule={schedule}
          onChange={(customSchedule) => onChange({ customSchedule })}
        />
      ) : (
        <div className="flex flex-col gap-2" data-tour="goal-duration">
          <span className="text-sm font-medium">Target Duration</span>
          <DurationStepper
            label="Target"
            minutes={values.targetMinutes}
            onChange={(targetMinutes) => onChange({ targetMinutes })}
          />
        </div>
      )}
    </div>
  );
}
