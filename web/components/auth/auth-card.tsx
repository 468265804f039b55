import type { ReactNode } from 'react';
import { Link } from 'react-router';

import { LogoMark } from '@/components/brand/logo';

interface AuthCardProps {
  heading: string;
  subtitle: string;
  /** The Google and Apple buttons, above the divider. */
  social?: ReactNode;
  /** The error box's message; nothing is drawn without one. */
  error?: string | null;
  children: ReactNode;
  footerText: string;
  footerLink: { to: string; label: string };
}

/** The centred card of the guest pages, with the line below it that leads to the other page. */
export function AuthCard({
  heading,
  subtitle,
  social,
  error,
  children,
  footerText,
  footerLink,
}: AuthCardProps) {
  return (
    // The frame already puts every screen inside the page's one main landmark.
    <div className="flex min-h-screen flex-col items-center justify-center gap-6 bg-gradient-to-br from-gray-50 to-gray-200 px-4 py-10 dark:from-gray-900 dark:to-gray-950">
      <div className="w-full max-w-md rounded-2xl border bg-card p-8 shadow-lg">
        <div className="mb-6 flex flex-col items-center gap-3 text-center">
          <LogoMark className="size-12" />
          <h1 className="text-2xl font-semibold tracking-tight text-foreground">{heading}</h1>
          <p className="text-sm text-muted-foreground">{subtitle}</p>
        </div>
        {social}
        <div className="my-5 flex items-center gap-3 text-xs text-muted-foreground">
          <span className="h-px flex-1 bg-border" />
          Or continue with email
          <span className="h-px flex-1 bg-border" />
        </div>
        {error ? (
          <div
            role="alert"
            className="mb-4 rounded-lg border border-red-200 bg-red-50 px-3 py-2 text-sm text-red-700 dark:border-red-900 dark:bg-red-950/40 dark:text-red-300"
          >
            {error}
          </div>
        ) : null}
        {children}
      </div>
      <p className="text-sm text-muted-foreground">
        {footerText}{' '}
        <Link to={footerLink.to} className="font-medium text-primary hover:underline">
          {footerLink.label}
        </Link>
      </p>
    </div>
  );
}
