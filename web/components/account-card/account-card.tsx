import type { ReactNode } from 'react';

import { LogoMark } from '@/components/brand/logo';

/** The error box at the top of an account form; nothing is drawn without a message. */
export function FormErrorBox({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <div
      role="alert"
      className="rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700 dark:border-red-900 dark:bg-red-950/40 dark:text-red-300"
    >
      {message}
    </div>
  );
}

interface AccountCardProps {
  heading: string;
  subtitle: ReactNode;
  children: ReactNode;
}

/** The centred card of the password-recovery pages, on the sign-in pages' gradient. */
export function AccountCard({ heading, subtitle, children }: AccountCardProps) {
  return (
    <div className="flex min-h-screen flex-col items-center justify-center bg-gradient-to-br from-gray-50 to-gray-200 px-4 py-10 dark:from-gray-900 dark:to-gray-950">
      <div className="w-full max-w-md rounded-2xl border bg-card p-8 shadow-lg">
        <div className="mb-6 flex flex-col items-center gap-3 text-center">
          <LogoMark className="size-12" />
          <h1 className="text-2xl font-semibold tracking-tight text-foreground">{heading}</h1>
          <div className="text-sm text-muted-foreground">{subtitle}</div>
        </div>
        <div className="flex flex-col gap-4">{children}</div>
      </div>
    </div>
  );
}
