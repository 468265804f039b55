import { ChevronLeft, ChevronRight } from 'lucide-react';
import { DayPicker, type PropsBase, type PropsSingle } from 'react-day-picker';

import { getWeekStartDay } from '@/core/calendar';

import { buttonVariants } from './button';
import { cn } from './cn';

export type CalendarProps = Omit<PropsBase, 'numberOfMonths' | 'mode' | 'required'> &
  Omit<PropsSingle, 'mode' | 'required'>;

function NavChevron({
  orientation,
  className,
}: {
  orientation?: 'up' | 'down' | 'left' | 'right';
  className?: string;
}) {
  const Icon = orientation === 'left' ? ChevronLeft : ChevronRight;
  return <Icon className={cn('size-4', className)} aria-hidden="true" />;
}

/**
 * One month with a single selectable date. Weeks start on the device locale's first day unless
 * the caller says otherwise.
 */
export function Calendar({
  className,
  classNames,
  showOutsideDays = true,
  ...props
}: CalendarProps) {
  const navButton = cn(
    buttonVariants({ variant: 'ghost', size: 'icon-sm' }),
    'text-muted-foreground hover:text-foreground aria-disabled:opacity-40',
  );
  return (
    <DayPicker
      mode="single"
      weekStartsOn={getWeekStartDay()}
      showOutsideDays={showOutsideDays}
      className={cn('w-fit p-1 select-none', className)}
      classNames={{
        months: 'relative flex flex-col',
        month: 'flex w-full flex-col gap-3',
        nav: 'absolute inset-x-0 top-0 flex items-center justify-between',
        button_previous: navButton,
        button_next: navButton,
        month_caption: 'flex h-8 items-center justify-center',
        caption_label: 'text-sm font-semibold tracking-tight',
        month_grid: 'w-full border-collapse',
        weekdays: 'flex',
        weekday:
          'w-9 text-center text-[11px] font-medium tracking-wide text-muted-foreground uppercase',
        week: 'mt-1 flex w-full',
        day: 'group/day relative size-9 p-0 text-center text-sm',
        day_button: cn(
          'inline-flex size-9 cursor-pointer items-center justify-center rounded-lg font-normal tabular-nums transition-colors',
          'hover:bg-muted outline-none focus-visible:ring-[3px] focus-visible:ring-ring/45',
          'group-data-[selected=true]/day:bg-primary group-data-[selected=true]/day:font-semibold group-data-[selected=true]/day:text-primary-foreground',
        ),
        today: 'font-semibold text-primary [&_button]:ring-1 [&_button]:ring-primary/35',
        outside: 'text-muted-foreground/55',
        disabled: 'pointer-events-none text-muted-foreground/40',
        hidden: 'invisible',
        ...classNames,
      }}
      components={{ Chevron: NavChevron }}
      {...props}
    />
  );
}
