interface ScreenTitleProps {
  title: string;
  subtitle?: string;
}

/** A screen's title alone, centred in the window. */
export function ScreenTitle({ title, subtitle }: ScreenTitleProps) {
  return (
    <section className="flex flex-1 flex-col items-center justify-center gap-4 px-6 py-16 text-center">
      <span aria-hidden="true" className="h-1.5 w-12 rounded-full bg-brand-500" />
      <h1
        data-testid="page-title"
        className="text-3xl font-semibold tracking-tight text-foreground sm:text-4xl"
      >
        {title}
      </h1>
      {subtitle ? <p className="text-base text-muted-foreground">{subtitle}</p> : null}
    </section>
  );
}
