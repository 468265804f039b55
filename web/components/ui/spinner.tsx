import { LoaderCircle } from 'lucide-react';
import type { ComponentProps } from 'react';

import { cn } from './cn';

/** A turning circle; decorative, so the text beside it is what assistive technology reads. */
export function Spinner({ className, ...props }: ComponentProps<'svg'>) {
  return (
    <LoaderCircle
      aria-hidden="true"
      data-slot="spinner"
      className={cn('size-4 animate-spin text-current', className)}
      {...props}
    />
  );
}

/** A spinner with a line of text, centred in the space it is given. */
export function LoadingState({ label, className }: { label: string; className?: string }) {
  return (
    <div
      role="status"
      className={cn(
        'flex min-h-[60dvh] flex-1 flex-col items-center justify-center gap-3 text-sm text-muted-foreground',
        className,
      )}
    >
      <Spinner className="size-7 text-primary" />
      <span>{label}</span>
    </div>
  );
}
