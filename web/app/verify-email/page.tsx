import { CircleCheck, CircleX } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Link, useNavigate, useParams } from 'react-router';

import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { apiClient } from '@/core/api-client';
import { useAuth, type AuthContextValue } from '@/core/auth-provider';
import { TokenStore } from '@/core/token-store';

import {
  MISSING_TOKEN,
  sameAccount,
  stateFromAnswer,
  stateFromFailure,
  VERIFYING,
  type VerificationState,
  type VerificationStatus,
} from './verification';

const LINES: Record<VerificationStatus, string> = {
  loading: 'Please wait while we verify your email address...',
  success: 'Your email address has been verified successfully!',
  error: 'There was an issue verifying your email address.',
};

const TITLES: Record<VerificationStatus, string> = {
  loading: 'Verifying Email...',
  success: 'Email Verified!',
  error: 'Verification Failed',
};

const HINTS = [
  'The verification link is not expired',
  "You're using the most recent verification email",
  'Your email address is correct',
];

function stillSignedIn(auth: AuthContextValue): boolean {
  return auth.isAuthenticated && TokenStore.getAccessToken() !== null;
}

/**
 * After a verification, the signed-in user is read again so the profile's badge turns. When
 * that read fails, the answer's user stands in, but only if it is the same account: a link
 * from another account's mail never replaces whoever is signed in here.
 */
async function refreshSignedInUser(
  latest: () => AuthContextValue,
  verified: VerificationState['user'],
): Promise<void> {
  if (!stillSignedIn(latest())) return;
  try {
    const profile = await apiClient.getProfile();
    const auth = latest();
    if (stillSignedIn(auth) && sameAccount(profile, auth.user)) auth.updateUser(profile);
  } catch {
    const auth = latest();
    if (verified && stillSignedIn(auth) && sameAccount(verified, auth.user)) {
      auth.updateUser(verified);
    }
  }
}

function StatusIcon({ status }: { status: VerificationStatus }) {
  if (status === 'loading') return <Spinner className="size-12 text-primary" />;
  if (status === 'success') {
    return (
      <CircleCheck aria-hidden="true" className="size-12 text-green-600 dark:text-green-400" />
    );
  }
  return <CircleX aria-hidden="true" className="size-12 text-red-600 dark:text-red-400" />;
}

export default function VerifyEmailPage() {
  const { token = '' } = useParams();
  const auth = useAuth();
  const navigate = useNavigate();
  const [state, setState] = useState<VerificationState>(VERIFYING);
  const latestAuth = useRef(auth);
  latestAuth.current = auth;
  const started = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const ready = !auth.isInitializing;
  useEffect(() => {
    // NOTE: once per visit. Success takes the token out of the address, which must not start a
    // second check (it would fail on the spent link).
    if (!ready || started.current) return;
    started.current = true;
    if (token === '') {
      setState(MISSING_TOKEN);
      return;
    }
    const verify = async () => {
      try {
        const answer = await apiClient.verifyEmail(token);
        const next = stateFromAnswer(answer);
        if (next.status === 'success') {
          await refreshSignedInUser(() => latestAuth.current, next.user);
        }
        if (!mounted.current) return;
        setState(next);
        if (next.status === 'success') {
          void navigate('/verify-email', { replace: true, preventScrollReset: true });
        }
      } catch (error) {
        console.error('Email verification error:', error);
        if (mounted.current) setState(stateFromFailure(error));
      }
    };
    void verify();
  }, [navigate, ready, token]);

  const { status } = state;

  return (
    <div className="flex flex-1 flex-col items-center px-4 py-12">
      <div className="flex w-full max-w-md flex-col gap-6">
        <div className="flex flex-col gap-2 text-center">
          <h1 className="text-3xl font-semibold tracking-tight text-foreground">
            Email Verification
          </h1>
          <p className="text-sm text-muted-foreground">{LINES[status]}</p>
        </div>
        <section
          aria-live="polite"
          data-status={status}
          className="flex flex-col items-center gap-4 rounded-2xl border bg-card p-8 text-center shadow-sm"
        >
          <StatusIcon status={status} />
          <h2 className="text-xl font-semibold text-foreground">{TITLES[status]}</h2>
          <p className="text-sm text-muted-foreground">{state.message}</p>
          {status === 'success' && state.user ? (
            <div className="flex w-full flex-col gap-2 rounded-xl border border-green-200 bg-green-50 p-4 text-left dark:border-green-900/60 dark:bg-green-950/40">
              <div className="flex items-center justify-between gap-2">
                <span className="text-sm font-medium text-green-900 dark:text-green-100">
                  Email Address
                </span>
                <Badge className="border-transparent bg-green-200 text-green-900 dark:bg-green-900/60 dark:text-green-100">
                  Verified
                </Badge>
              </div>
              <span className="text-sm break-all text-green-900 dark:text-green-100">
                {state.user.email}
              </span>
            </div>
          ) : null}
          {status === 'success' ? (
            <div className="flex w-full flex-col gap-2">
              {auth.isAuthenticated ? (
                <Button asChild>
                  <Link to="/track">Go to Dashboard</Link>
                </Button>
              ) : (
                <Button asChild>
                  <Link to="/signin">Continue to Sign In</Link>
                </Button>
              )}
              <Button asChild variant="outline">
                <Link to="/">Back to Home</Link>
              </Button>
            </div>
          ) : null}
          {status === 'error' ? (
            <>
              <div className="flex w-full flex-col gap-2">
                <Button asChild>
                  <Link to="/signup">Try Signing Up Again</Link>
                </Button>
                <Button asChild variant="outline">
                  <Link to="/">Back to Home</Link>
                </Button>
              </div>
              <div className="w-full text-left text-sm text-muted-foreground">
                <p>If you continue to have issues, please check that:</p>
                <ul className="mt-2 list-disc space-y-1 pl-5">
                  {HINTS.map((hint) => (
                    <li key={hint}>{hint}</li>
                  ))}
                </ul>
              </div>
            </>
          ) : null}
        </section>
      </div>
    </div>
  );
}
