import type { LucideIcon } from 'lucide-react';
import { useRef, type ReactNode } from 'react';

import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuTrigger,
} from '@/components/ui/dropdown-menu';

export interface SelectorMenuProps<T extends string> {
  label: string;
  value: T;
  options: readonly T[];
  labels: Record<T, string>;
  optionIcons?: Record<T, LucideIcon>;
  align: 'start' | 'end';
  className: string;
  /** The trigger's face, the same as the stand-in's before this module arrived. */
  face: ReactNode;
  /** Opens at once: the stand-in was clicked before this module arrived. */
  openAtMount: 'pointer' | 'keyboard' | null;
  onChange: (value: T) => void;
}

/**
 * One half of the view selector as a menu. It takes the arrow keys, Enter and Escape, and gives
 * focus back to its trigger on closing.
 */
export function SelectorMenu<T extends string>({
  label,
  value,
  options,
  labels,
  optionIcons,
  align,
  className,
  face,
  openAtMount,
  onChange,
}: SelectorMenuProps<T>) {
  const handedOn = useRef(false);
  return (
    <DropdownMenu modal={false} defaultOpen={openAtMount !== null}>
      <DropdownMenuTrigger aria-label={label} className={className}>
        {face}
      </DropdownMenuTrigger>
      <DropdownMenuContent
        align={align}
        className="min-w-36"
        onFocus={(event) => {
          // The key that asked for the menu went to the stand-in, so the menu cannot know a
          // keyboard opened it and focuses itself: hand the focus on to the chosen option, as
          // a key press on its own trigger would.
          if (openAtMount !== 'keyboard' || handedOn.current) return;
          if (event.target !== event.currentTarget) return;
          handedOn.current = true;
          const item =
            event.currentTarget.querySelector<HTMLElement>(
              '[role="menuitemradio"][aria-checked="true"]',
            ) ?? event.currentTarget.querySelector<HTMLElement>('[role="menuitemradio"]');
          item?.focus({ preventScroll: true });
        }}
      >
        <DropdownMenuRadioGroup value={value} onValueChange={(next) => onChange(next as T)}>
          {options.map((option) => {
            const OptionIcon: LucideIcon | undefined = optionIcons?.[option];
            return (
              <DropdownMenuRadioItem key={option} value={option} className="gap-2">
                {OptionIcon ? (
                  <OptionIcon className="size-4 text-muted-foreground" aria-hidden="true" />
                ) : null}
                {labels[option]}
              </DropdownMenuRadioItem>
            );
          })}
        </DropdownMenuRadioGroup>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
