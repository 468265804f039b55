export default function NotFoundPage() {
  return (
    <section className="flex flex-1 items-center justify-center px-6 py-24">
      <div className="flex items-center gap-5">
        <h1 className="border-r pr-5 text-2xl font-semibold tracking-tight">404</h1>
        <p className="text-sm text-muted-foreground">This page could not be found.</p>
      </div>
    </section>
  );
}
