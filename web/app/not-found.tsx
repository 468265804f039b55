export default function NotFoundPage() {
  return (
    <section className="flex min-h-dvh items-center justify-center px-6">
      <div className="flex items-center gap-5">
        <h1 className="border-r border-neutral-300 pr-5 text-2xl font-semibold dark:border-neutral-700">
          404
        </h1>
        <p className="text-sm text-neutral-600 dark:text-neutral-400">
          This page could not be found.
        </p>
      </div>
    </section>
  );
}
