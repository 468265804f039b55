import { Outlet } from 'react-router';

import { AuthProvider } from '@/core/auth-provider';

/** The frame every screen renders inside. */
export default function Layout() {
  return (
    <AuthProvider>
      <div className="flex min-h-dvh flex-col">
        <main className="flex-1">
          <Outlet />
        </main>
      </div>
    </AuthProvider>
  );
}
