import type { ReactNode } from 'react';

import { cn } from '@/components/ui/cn';

export interface PageHeaderProps {
  title: string;
  /** Shown after the title on large screens only. */
  description?: string;
  /** Content at the right end of the line, such as a view selector. */
  children?: ReactNode;
  className?: string;
}

/** The title line at the top of every signed-in screen. */
export function PageHeader({ title, description, children, className }: PageHeaderProps) {
  return (
    <header className={cn('flex min-h-10 items-center gap-4', className)}>
      <div className="flex min-w-0 flex-1 items-baseline gap-2">
        <h1
          data-testid="page-title"
          className="truncate text-2xl font-semibold tracking-tight text-foreground"
        >
          {title}
        </h1>
        {description ? (
          <p className="hidden truncate text-sm text-muted-foreground lg:block">— {description}</p>
        ) : null}
      </div>
      {children ? <div className="flex shrink-0 items-center gap-2">{children}</div> : null}
    </header>
  );
}

/** The standard frame of a signed-in screen: padded, width-capped, title first. */
export function PageContainer({
  children,
  className,
}: {
  children: ReactNode;
  className?: string;
}) {
  return (
    <div
      className={cn(
        'mx-auto flex w-full max-w-6xl flex-col gap-6 px-4 py-6 sm:px-8 sm:py-8',
        className,
      )}
    >
      {children}
    </div>
  );
}
