import { defaultFilter } from 'cmdk';
import { Check, ChevronsUpDown } from 'lucide-react';
import { useMemo, useState } from 'react';

import { ActivityIcon } from '@/components/activity-icon';
import { Button } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import {
  Command,
  CommandEmpty,
  CommandGroup,
  CommandInput,
  CommandItem,
  CommandList,
} from '@/components/ui/command';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import type { Activity } from '@/core/records';

/** What the picker reads of an activity; a missing `trackable` counts as trackable. */
export type PickerActivity = Pick<Activity, 'id' | 'name' | 'icon' | 'icon_color'> & {
  trackable?: boolean | null;
};

export interface ActivityPickerProps {
  activities: readonly PickerActivity[];
  value: number | null;
  /** Receives the chosen id, or null for "None". */
  onChange: (id: number | null) => void;
  excludeId?: number | null;
  excludeIds?: readonly number[];
  placeholder?: string;
  emptyText?: string;
  showIcons?: boolean;
  showNoneOption?: boolean;
  trackableOnly?: boolean;
  showCheckmarks?: boolean;
  className?: string;
}

const NONE_VALUE = '\u0000none';
const ICON_SIZE = 16;

// One collator for every comparison: `localeCompare` with options builds a new one per call,
// which made sorting a few hundred names take tens of milliseconds.
const NAME_ORDER = new Intl.Collator(undefined, { sensitivity: 'base' });
const byName = (a: PickerActivity, b: PickerActivity) => NAME_ORDER.compare(a.name, b.name);

/** The activities the picker offers, in the order it lists them. */
export function pickerOptions(
  activities: readonly PickerActivity[],
  {
    excludeId,
    excludeIds,
    trackableOnly,
  }: Pick<ActivityPickerProps, 'excludeId' | 'excludeIds' | 'trackableOnly'>,
): PickerActivity[] {
  const excluded = new Set(excludeIds ?? []);
  if (excludeId !== undefined && excludeId !== null) excluded.add(excludeId);
  return activities
    .filter((activity) => !excluded.has(activity.id))
    .filter((activity) => !trackableOnly || activity.trackable !== false)
    .sort(byName);
}

// Items are keyed by id (names need not be unique); the typed text is matched against the name,
// which each item passes as its keyword.
function matchName(value: string, search: string, keywords?: string[]): number {
  return defaultFilter(keywords?.[0] ?? value, search);
}

function PickerIcon({ activity }: { activity: PickerActivity }) {
  return (
    <ActivityIcon icon={activity.icon} color={activity.icon_color} size={ICON_SIZE} view="picker" />
  );
}

/** A searchable drop-down for choosing one activity. */
export function ActivityPicker({
  activities,
  value,
  onChange,
  excludeId,
  excludeIds,
  placeholder = 'Select activity...',
  emptyText = 'No activities found.',
  showIcons = false,
  showNoneOption = true,
  trackableOnly = false,
  showCheckmarks = true,
  className,
}: ActivityPickerProps) {
  const [open, setOpen] = useState(false);
  const options = useMemo(
    () => pickerOptions(activities, { excludeId, excludeIds, trackableOnly }),
    [activities, excludeId, excludeIds, trackableOnly],
  );
  const chosen = value === null ? undefined : activities.find((activity) => activity.id === value);

  const choose = (id: number | null) => {
    onChange(id);
    setOpen(false);
  };

  const checkmark = (selected: boolean) =>
    showCheckmarks ? (
      <Check className={cn('size-4', selected ? 'opacity-100' : 'opacity-0')} aria-hidden="true" />
    ) : null;

  return (
    <Popover open={open} onOpenChange={setOpen} modal>
      <PopoverTrigger asChild>
        <Button
          variant="outline"
          role="combobox"
          aria-expanded={open}
          className={cn('w-full justify-between px-3 font-normal', className)}
        >
          {value !== null ? (
            <span className="flex min-w-0 items-center gap-2">
              {showIcons && chosen ? <PickerIcon activity={chosen} /> : null}
              <span className="truncate">{chosen ? chosen.name : 'None'}</span>
            </span>
          ) : (
            <span className="truncate text-muted-foreground">{placeholder}</span>
          )}
          <ChevronsUpDown className="size-4 shrink-0 opacity-50" aria-hidden="true" />
        </Button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-(--radix-popover-trigger-width) p-0">
        <Command filter={matchName}>
          <CommandInput placeholder="Search activities..." />
          <CommandList>
            <CommandEmpty>{emptyText}</CommandEmpty>
            <CommandGroup>
              {showNoneOption ? (
                <CommandItem value={NONE_VALUE} keywords={['None']} onSelect={() => choose(null)}>
                  {checkmark(value === null)}
                  None
                </CommandItem>
              ) : null}
              {options.map((activity) => (
                <CommandItem
                  key={activity.id}
                  value={String(activity.id)}
                  keywords={[activity.name]}
                  onSelect={() => choose(activity.id)}
                >
                  {checkmark(activity.id === value)}
                  {showIcons ? <PickerIcon activity={activity} /> : null}
                  <span className="truncate">{activity.name}</span>
                </CommandItem>
              ))}
            </CommandGroup>
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}
