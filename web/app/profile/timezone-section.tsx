import { Check, ChevronsUpDown, CircleCheck } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';

import { firstMessage } from '@/components/auth/validation';
import { Button } from '@/components/ui/button';
import {
  Command,
  CommandEmpty,
  CommandGroup,
  CommandInput,
  CommandItem,
  CommandList,
} from '@/components/ui/command';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import { Spinner } from '@/components/ui/spinner';
import { apiClient, fieldErrorsOf, isSessionExpiredError } from '@/core/api-client';
import { formatZoneLabel } from '@/core/calendar';
import type { User } from '@/core/records';

import { filterZoneGroups, TIME_ZONE_GROUPS } from './time-zones';

export const SAVED_NOTICE_MS = 2_000;

/** The message of a refused zone: the service's word on `timezone`, else the error's own. */
export function timezoneErrorOf(error: unknown): string {
  const field = firstMessage(fieldErrorsOf(error)?.timezone);
  if (field) return field;
  return error instanceof Error && error.message !== ''
    ? error.message
    : 'Failed to update timezone';
}

interface ZonePickerProps {
  value: string;
  disabled: boolean;
  onChoose(zone: string): void;
}

/** The button with the chosen zone's label, opening a searchable list of zones. */
function ZonePicker({ value, disabled, onChoose }: ZonePickerProps) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const groups = useMemo(() => filterZoneGroups(search), [search]);
  // Labels carry the current offset; worked out once per opening rather than per keystroke.
  const labels = useMemo(
    () =>
      open
        ? new Map(TIME_ZONE_GROUPS.flatMap((g) => g.zones).map((z) => [z, formatZoneLabel(z)]))
        : new Map<string, string>(),
    [open],
  );

  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (!next) setSearch('');
      }}
    >
      <PopoverTrigger asChild>
        <Button
          variant="outline"
          role="combobox"
          aria-expanded={open}
          aria-label="Timezone"
          disabled={disabled}
          className="w-full justify-between font-normal sm:w-72"
          data-testid="timezone-button"
        >
          <span className="truncate">{formatZoneLabel(value)}</span>
          <ChevronsUpDown className="opacity-50" aria-hidden="true" />
        </Button>
      </PopoverTrigger>
      <PopoverContent className="w-72 p-0" align="end">
        <Command shouldFilter={false} label="Timezones">
          <CommandInput
            autoFocus
            placeholder="Search timezone..."
            value={search}
            onValueChange={setSearch}
          />
          <CommandList>
            {groups.length === 0 ? <CommandEmpty>No timezone found.</CommandEmpty> : null}
            {groups.map((group) => (
              <CommandGroup key={group.region} heading={group.region}>
                {group.zones.map((zone) => (
                  <CommandItem
                    key={zone}
                    value={zone}
                    data-zone={zone}
                    onSelect={() => {
                      onChoose(zone);
                      setOpen(false);
                      setSearch('');
                    }}
                  >
                    <Check
                      aria-hidden="true"
                      className={zone === value ? 'opacity-100' : 'opacity-0'}
                    />
                    {labels.get(zone) ?? formatZoneLabel(zone)}
                  </CommandItem>
                ))}
              </CommandGroup>
            ))}
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}

interface TimezoneSectionProps {
  user: User;
  save(timezone: string): Promise<unknown>;
}

/** Choosing a zone only marks it pending; "Save" sends it, "Cancel" returns to the saved one. */
export function TimezoneSection({ user, save }: TimezoneSectionProps) {
  const [pending, setPending] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!saved) return;
    const timer = window.setTimeout(() => setSaved(false), SAVED_NOTICE_MS);
    return () => window.clearTimeout(timer);
  }, [saved]);

  const shown = pending ?? user.timezone;
  const changed = pending !== null && pending !== user.timezone;

  const submit = async () => {
    if (!changed || saving) return;
    setSaving(true);
    setError(null);
    try {
      await save(pending);
      setPending(null);
      setSaved(true);
    } catch (failure) {
      if (!isSessionExpiredError(failure)) setError(timezoneErrorOf(failure));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex flex-col items-stretch gap-2 sm:items-end">
      <ZonePicker
        value={shown}
        disabled={saving}
        onChoose={(zone) => {
          setPending(zone === user.timezone ? null : zone);
          setSaved(false);
          setError(null);
        }}
      />
      {changed ? (
        <div className="flex gap-2 sm:justify-end">
          <Button
            variant="outline"
            size="sm"
            disabled={saving}
            onClick={() => {
              setPending(null);
              setError(null);
            }}
          >
            Cancel
          </Button>
          <Button size="sm" disabled={saving} onClick={() => void submit()}>
            {saving ? (
              <>
                <Spinner />
                Saving...
              </>
            ) : (
              'Save'
            )}
          </Button>
        </div>
      ) : null}
      {saved ? (
        <span
          role="status"
          className="flex items-center gap-1.5 text-sm text-green-700 dark:text-green-400"
        >
          <CircleCheck className="size-4" aria-hidden="true" />
          Saved
        </span>
      ) : null}
      {error ? (
        <span role="alert" className="text-sm text-red-600 dark:text-red-400">
          {error}
        </span>
      ) : null}
    </div>
  );
}

export function saveTimezone(timezone: string): Promise<User> {
  return apiClient.updateProfile({ timezone });
}
