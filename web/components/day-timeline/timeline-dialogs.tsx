import { useState } from 'react';

import { ActivityPicker } from '@/components/activity-picker';
import { haptics } from '@/components/time-tracking';
import { Button } from '@/components/ui/button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/components/ui/dialog';
import { Input, Label } from '@/components/ui/input';
import { Slider } from '@/components/ui/slider';
import { formatLongDate, formatTime } from '@/core/calendar';
import type { Activity, DayKey } from '@/core/records';

import {
  formatLength,
  manualEntryRange,
  splitInstant,
  splitRange,
  splitTickCount,
  type DisplayEntry,
} from './timeline-model';

interface Busy {
  /** Resolves when the service answered; rejects on failure (the dialog stays open). */
  onConfirm: () => Promise<void>;
}

function useSending(): [boolean, (run: () => Promise<void>) => Promise<void>] {
  const [sending, setSending] = useState(false);
  const send = async (run: () => Promise<void>) => {
    if (sending) return;
    setSending(true);
    try {
      await run();
    } catch {
      // The caller logged the failure; the dialog stays open for another try.
    } finally {
      setSending(false);
    }
  };
  return [sending, send];
}

export function DeleteEntryDialog({
  entry,
  onClose,
  onConfirm,
}: { entry: DisplayEntry | null; onClose: () => void } & Busy) {
  const [sending, send] = useSending();
  return (
    <Dialog open={entry !== null} onOpenChange={(open) => !open && !sending && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Delete Time Entry</DialogTitle>
          <DialogDescription>
            Are you sure you want to delete the entry for &quot;{entry?.entry.activity_name}&quot;?
          </DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={sending}>
            Cancel
          </Button>
          <Button variant="destructive" disabled={sending} onClick={() => void send(onConfirm)}>
            {sending ? 'Deleting...' : 'Delete Entry'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export function ReplaceActivityDialog({
  entry,
  activities,
  onClose,
  onReplace,
}: {
  entry: DisplayEntry | null;
  activities: readonly Activity[];
  onClose: () => void;
  onReplace: (activityId: number) => Promise<void>;
}) {
  const [choice, setChoice] = useState<number | null>(null);
  const [sending, send] = useSending();
  const close = () => {
    setChoice(null);
    onClose();
  };
  return (
    <Dialog open={entry !== null} onOpenChange={(open) => !open && !sending && close()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Replace Activity</DialogTitle>
          <DialogDescription>
            Select a new activity for the entry currently assigned to &quot;
            {entry?.entry.activity_name}&quot;
          </DialogDescription>
        </DialogHeader>
        <ActivityPicker
          activities={activities}
          value={choice}
          onChange={setChoice}
          excludeId={entry?.entry.activity_id}
          trackableOnly
          showNoneOption={false}
          showIcons
          placeholder="Select activity..."
          emptyText="No other trackable activities available"
        />
        <DialogFooter>
          <Button variant="outline" onClick={close} disabled={sending}>
            Cancel
          </Button>
          <Button
            disabled={choice === null || sending}
            onClick={() =>
              void send(async () => {
                if (choice === null) return;
                await onReplace(choice);
                setChoice(null);
              })
            }
          >
            {sending ? 'Replacing...' : 'Replace'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export interface SplitTarget {
  entry: DisplayEntry;
  /** Whole minutes of the entry when the dialog opened. */
  minutes: number;
}

export function SplitEntryDialog({
  target,
  activities,
  onClose,
  onSplit,
}: {
  target: SplitTarget | null;
  activities: readonly Activity[];
  onClose: () => void;
  onSplit: (splitTime: string, activityId: number) => Promise<void>;
}) {
  return (
    <Dialog open={target !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent>
        {target ? (
          <SplitBody
            key={target.entry.id}
            target={target}
            activities={activities}
            onClose={onClose}
            onSplit={onSplit}
          />
        ) : null}
      </DialogContent>
    </Dialog>
  );
}

function SplitBody({
  target,
  activities,
  onClose,
  onSplit,
}: {
  target: SplitTarget;
  activities: readonly Activity[];
  onClose: () => void;
  onSplit: (splitTime: string, activityId: number) => Promise<void>;
}) {
  const { entry, minutes } = target;
  const range = splitRange(minutes);
  const [point, setPoint] = useState(range?.initial ?? 1);
  const [choice, setChoice] = useState<number | null>(null);
  const [sending, send] = useSending();
  const splitAt = splitInstant(entry.startMs, point);
  const ticks = splitTickCount(minutes);
  const shade = minutes > 0 ? (1 / minutes) * 100 : 0;

  return (
    <>
      <DialogHeader>
        <DialogTitle>Split Time Entry</DialogTitle>
        <DialogDescription>
          Split &quot;{entry.entry.activity_name}&quot; into two separate entries.
        </DialogDescription>
      </DialogHeader>
      <div className="grid gap-2">
        <div className="flex justify-between text-xs text-muted-foreground">
          <span>{formatTime(entry.startMs)}</span>
          <span>{formatTime(entry.endMs)}</span>
        </div>
        <div className="relative h-10">
          <div className="absolute inset-x-0 top-4 h-2 rounded-full bg-muted">
            <div
              className="absolute inset-y-0 left-0 rounded-l-full bg-foreground/15"
              style={{ width: `${shade}%` }}
            />
            <div
              className="absolute inset-y-0 right-0 rounded-r-full bg-foreground/15"
              style={{ width: `${shade}%` }}
            />
          </div>
          <div className="absolute inset-x-0 top-7 flex justify-between" aria-hidden="true">
            {Array.from({ length: Math.min(ticks, 200) }, (_, index) => (
              <span
                key={index}
                className={
                  index === 0 || index === ticks - 1
                    ? 'h-2.5 w-0.5 bg-foreground/60'
                    : 'h-1.5 w-px bg-foreground/25'
                }
              />
            ))}
          </div>
          <div
            className="absolute -top-1 text-xs font-medium whitespace-nowrap"
            style={{
              left: `${(point / Math.max(1, minutes)) * 100}%`,
              transform: 'translateX(-50%)',
            }}
          >
            {formatTime(splitAt)}
          </div>
          <Slider
            aria-label="Split point"
            className="absolute top-3"
            style={{ left: `${shade}%`, right: `${shade}%`, width: 'auto' }}
            min={range?.min ?? 1}
            max={range?.max ?? 1}
            step={1}
            value={[point]}
            disabled={minutes <= 2}
            onValueChange={([next]) => {
              if (next === undefined || next === point) return;
              setPoint(next);
              haptics.light();
            }}
          />
        </div>
        <div className="grid grid-cols-2 gap-3 pt-2 text-sm">
          <div className="grid gap-1">
            <span className="font-medium">{formatLength(point * 60_000)}</span>
            <span className="truncate text-muted-foreground">{entry.entry.activity_name}</span>
          </div>
          <div className="grid gap-1">
            <span className="font-medium">{formatLength((minutes - point) * 60_000)}</span>
            <ActivityPicker
              activities={activities}
              value={choice}
              onChange={setChoice}
              excludeId={entry.entry.activity_id}
              trackableOnly
              showNoneOption={false}
              showCheckmarks={false}
              showIcons
              placeholder="Select..."
              emptyText="No trackable activities available"
            />
          </div>
        </div>
      </div>
      <DialogFooter>
        <Button variant="outline" onClick={onClose} disabled={sending}>
          Cancel
        </Button>
        <Button
          disabled={choice === null || sending || range === null}
          onClick={() =>
            void send(async () => {
              if (choice === null) return;
              await onSplit(new Date(splitAt).toISOString(), choice);
            })
          }
        >
          {sending ? 'Splitting...' : 'Split Entry'}
        </Button>
      </DialogFooter>
    </>
  );
}

const INITIAL_START = '09:00';
const INITIAL_END = '10:00';

export function AddEntryDialog({
  open,
  day,
  activities,
  onClose,
  onAdd,
}: {
  open: boolean;
  day: DayKey;
  activities: readonly Activity[];
  onClose: () => void;
  onAdd: (activityId: number, start: string, end: string) => Promise<void>;
}) {
  const [choice, setChoice] = useState<number | null>(null);
  const [start, setStart] = useState(INITIAL_START);
  const [end, setEnd] = useState(INITIAL_END);
  const [sending, send] = useSending();
  const range = manualEntryRange(day, start, end);
  const reset = () => {
    setChoice(null);
    setStart(INITIAL_START);
    setEnd(INITIAL_END);
  };
  return (
    <Dialog open={open} onOpenChange={(next) => !next && !sending && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Add Time Entry</DialogTitle>
          <DialogDescription>
            Manually add a time entry for {formatLongDate(`${day}T12:00:00`)}.
          </DialogDescription>
        </DialogHeader>
        <div className="grid gap-4">
          <div className="grid gap-2">
            <Label>Activity</Label>
            <ActivityPicker
              activities={activities}
              value={choice}
              onChange={setChoice}
              trackableOnly
              showNoneOption={false}
              showCheckmarks={false}
              showIcons
              placeholder="Select activity..."
              emptyText="No trackable activities available"
            />
          </div>
          <div className="grid grid-cols-2 gap-3">
            <div className="grid gap-2">
              <Label htmlFor="manual-entry-start">Start Time</Label>
              <Input
                id="manual-entry-start"
                type="time"
                value={start}
                onChange={(event) => setStart(event.target.value)}
              />
            </div>
            <div className="grid gap-2">
              <Label htmlFor="manual-entry-end">End Time</Label>
              <Input
                id="manual-entry-end"
                type="time"
                value={end}
                onChange={(event) => setEnd(event.target.value)}
              />
            </div>
          </div>
          <p className="text-sm text-muted-foreground" data-testid="manual-entry-duration">
            Duration:{' '}
            {range ? (
              formatLength(range.ms)
            ) : (
              <span className="text-destructive">Invalid (end must be after start)</span>
            )}
          </p>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={sending}>
            Cancel
          </Button>
          <Button
            disabled={choice === null || sending || range === null}
            onClick={() =>
              void send(async () => {
                if (choice === null || !range) return;
                await onAdd(choice, range.start, range.end);
                reset();
              })
            }
          >
            {sending ? 'Adding...' : 'Add Entry'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
