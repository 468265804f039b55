interface ScreenTitleProps {
  title: string;
  subtitle?: string;
}

/** A screen's title alone, centred in the window. */
export function ScreenTitle({ title, subtitle }: ScreenTitleProps) {
  return (
    <section className="flex min-h-dvh flex-col items-center justify-center gap-4 px-6 text-center">
      <span aria-hidden="true" className="h-1.5 w-12 rounded-full bg-brand-500" />
      <h1
        data-testid="page-title"
        className="text-3xl font-semibold tracking-tight text-neutral-900 sm:text-4xl dark:text-neutral-50"
      >
        {title}
      </h1>
      {subtitle ? (
        <p className="text-base text-neutral-500 dark:text-neutral-400">{subtitle}</p>
      ) : null}
    </section>
  );
}
