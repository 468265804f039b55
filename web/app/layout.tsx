import { Outlet } from 'react-router';

/** The frame every screen renders inside. */
export default function Layout() {
  return (
    <div className="flex min-h-dvh flex-col">
      <main className="flex-1">
        <Outlet />
      </main>
    </div>
  );
}
