import { CalendarDays } from 'lucide-react';
import { useState } from 'react';

import { Calendar } from '@/components/ui/calendar';
import { cn } from '@/components/ui/cn';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import { formatMonthDay } from '@/core/calendar';

const fieldButton =
  'inline-flex h-8 cursor-pointer items-center gap-1.5 rounded-lg border bg-card px-3 text-sm transition-colors outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-ring/45';

function DateField({
  label,
  value,
  onChange,
  disabled,
  near,
}: {
  label: string;
  value: Date | null;
  /** Where the calendar opens while nothing is chosen: the other end's month. */
  near: Date | null;
  onChange: (date: Date) => void;
  disabled: (date: Date) => boolean;
}) {
  const [open, setOpen] = useState(false);
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <button
          type="button"
          data-testid={`custom-${label.toLowerCase()}`}
          aria-label={value ? `${label}: ${formatMonthDay(value)}` : label}
          className={cn(fieldButton, !value && 'text-muted-foreground')}
        >
          <CalendarDays className="size-3.5" aria-hidden="true" />
          {value ? formatMonthDay(value) : label}
        </button>
      </PopoverTrigger>
      <PopoverContent className="w-auto p-2" align="center">
        <Calendar
          selected={value ?? undefined}
          defaultMonth={value ?? near ?? undefined}
          disabled={disabled}
          onSelect={(date) => {
            if (!date) return;
            onChange(date);
            setOpen(false);
          }}
        />
      </PopoverContent>
    </Popover>
  );
}

/**
 * The two ends of a custom period. Each calendar greys out the days that would put the end
 * before the start, so such a range cannot be chosen.
 */
export function CustomRange({
  start,
  end,
  onStartChange,
  onEndChange,
}: {
  start: Date | null;
  end: Date | null;
  onStartChange: (date: Date) => void;
  onEndChange: (date: Date) => void;
}) {
  return (
    <div className="flex items-center justify-center gap-2" data-testid="custom-range">
      <DateField
        label="Start"
        value={start}
        near={end}
        onChange={onStartChange}
        disabled={(date) => end !== null && date > end}
      />
      <span className="text-muted-foreground" aria-hidden="true">
        —
      </span>
      <DateField
        label="End"
        value={end}
        near={start}
        onChange={onEndChange}
        disabled={(date) => start !== null && date < start}
      />
    </div>
  );
}
