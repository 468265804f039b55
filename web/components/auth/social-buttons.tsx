import { useEffect, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';

import { isHostPresent } from '@/components/host-bridge';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { useAuth } from '@/core/auth-provider';
import type { AuthResult } from '@/core/records';
import { settings } from '@/core/settings';

import {
  hasProviderAnswer,
  pageRedirectUri,
  readBrowserReturn,
  startBrowserSignIn,
  takePendingSignIn,
} from './browser-sign-in';
import { AppleLogo, GoogleLogo } from './provider-logos';
import {
  desktopAppleCode,
  desktopGoogleCode,
  failureMessage,
  type SocialCode,
  type SocialProvider,
} from './social-sign-in';

export interface SocialButtonsProps {
  mode: 'signin' | 'signup';
  /**
   * Shows a failure that happened before the service was asked; the service's own refusals
   * already reach the page as the authentication error. Null takes the message away again.
   */
  onError(message: string | null): void;
}

const GOOGLE_WAIT_HINT_ID = 'google-sign-in-wait-hint';

const LOG_PREFIX: Record<SocialProvider, string> = {
  google: 'Desktop Google Sign-In Error:',
  apple: 'Desktop Apple Sign-In Error:',
};

/**
 * The Google and Apple buttons. Inside the desktop host Google runs in the default browser and
 * Apple in the host's sign-in window; in a plain browser both go through a page redirect and
 * the answer is read back from this page's address. Each button holds its own busy mark.
 */
export function SocialButtons({ mode, onError }: SocialButtonsProps) {
  const { isLoading, loginWithGoogleCode, loginWithAppleCode } = useAuth();
  const navigate = useNavigate();
  const location = useLocation();
  const [busy, setBusy] = useState<Record<SocialProvider, boolean>>({
    google: false,
    apple: false,
  });
  // State updates land after the next render; a double click must not start two attempts.
  const running = useRef<Record<SocialProvider, boolean>>({ google: false, apple: false });
  // Each attempt's number: an attempt the person cancelled must not end the one after it.
  const attempts = useRef<Record<SocialProvider, number>>({ google: 0, apple: 0 });
  // While Google's consent runs in the browser, the button cancels it.
  const googleWait = useRef<AbortController | null>(null);
  const [googleWaiting, setGoogleWaiting] = useState(false);
  const answerRead = useRef(false);
  const report = useRef(onError);
  report.current = onError;

  const mark = (provider: SocialProvider, on: boolean) => {
    running.current[provider] = on;
    setBusy((b) => ({ ...b, [provider]: on }));
  };

  const fail = (provider: SocialProvider, error: unknown) => {
    console.error(LOG_PREFIX[provider], error);
    const message = failureMessage(provider, error);
    if (message !== null) report.current(message);
  };

  const exchange = (provider: SocialProvider, answer: SocialCode): Promise<AuthResult> =>
    provider === 'google'
      ? loginWithGoogleCode(answer.code, answer.redirectUri)
      : loginWithAppleCode(answer.code, answer.redirectUri, settings.appleServiceId);

  /** Signs in with an answer (null: not ours) and moves on; failures follow the silent rule. */
  const finish = async (
    provider: SocialProvider,
    obtain: () => Promise<SocialCode | null>,
    isCurrent: () => boolean = () => true,
  ) => {
    let answer: SocialCode | null;
    try {
      answer = await obtain();
    } catch (error) {
      if (isCurrent()) fail(provider, error);
      return;
    }
    if (answer === null || !isCurrent()) return;
    try {
      const result = await exchange(provider, answer);
      void navigate(result.user.onboarding_completed ? '/track' : '/onboarding');
    } catch (error) {
      // Shown by the page as the authentication error.
      console.error(LOG_PREFIX[provider], error);
    }
  };

  const start = async (provider: SocialProvider) => {
    if (running.current[provider]) return;
    mark(provider, true);
    report.current(null);
    if (!isHostPresent()) {
      try {
        // The page leaves for the provider; the mark lasts until it has gone.
        startBrowserSignIn(provider, pageRedirectUri(location.pathname));
      } catch (error) {
        fail(provider, error);
        mark(provider, false);
      }
      return;
    }
    const attempt = ++attempts.current[provider];
    const isCurrent = () => attempts.current[provider] === attempt;
    let obtain = desktopAppleCode;
    if (provider === 'google') {
      const controller = new AbortController();
      googleWait.current = controller;
      setGoogleWaiting(true);
      obtain = () =>
        desktopGoogleCode(controller.signal).finally(() => {
          if (googleWait.current === controller) {
            googleWait.current = null;
            setGoogleWaiting(false);
          }
        });
    }
    try {
      await finish(provider, obtain, isCurrent);
    } finally {
      if (isCurrent()) mark(provider, false);
    }
  };

  /** Gives up on the Google attempt waiting for the browser; the button is free at once. */
  const cancelGoogle = () => {
    const controller = googleWait.current;
    if (controller === null) return;
    googleWait.current = null;
    setGoogleWaiting(false);
    attempts.current.google += 1;
    mark('google', false);
    controller.abort();
  };

  // Back from the provider in a plain browser: consume the answer once, whatever it says, so a
  // reload cannot replay it.
  useEffect(() => {
    if (answerRead.current || !hasProviderAnswer(location.search)) return;
    answerRead.current = true;
    const outcome = readBrowserReturn(
      location.search,
      takePendingSignIn(),
      pageRedirectUri(location.pathname),
    );
    void navigate(
      { pathname: location.pathname, search: '', hash: location.hash },
      { replace: true },
    );
    if (outcome.kind === 'ignored') {
      console.warn('Ignored a sign-in answer that this tab did not ask for');
      return;
    }
    const { provider } = outcome;
    mark(provider, true);
    void finish(provider, () =>
      outcome.kind === 'code' ? Promise.resolve(outcome.answer) : Promise.reject(outcome.error),
    ).finally(() => mark(provider, false));
    // Runs for the address the page was opened with; later changes are the page's own.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Back from the provider's page, the browser may show this page as it was left: busy.
  useEffect(() => {
    const shown = (event: PageTransitionEvent) => {
      if (!event.persisted) return;
      running.current = { google: false, apple: false };
      setBusy({ google: false, apple: false });
    };
    window.addEventListener('pageshow', shown);
    return () => window.removeEventListener('pageshow', shown);
  }, []);

  const verb = mode === 'signin' ? 'Sign in' : 'Sign up';

  return (
    <div className="flex flex-col gap-3">
      {googleWaiting ? (
        <Button
          type="button"
          variant="outline"
          className="w-full"
          aria-busy="true"
          aria-describedby={GOOGLE_WAIT_HINT_ID}
          onClick={(event) => {
            // The second click of a double click on the sign-in button is not a cancel.
            if (event.detail > 1) return;
            cancelGoogle();
          }}
        >
          <Spinner />
          Cancel
        </Button>
      ) : (
        <Button
          type="button"
          variant="outline"
          className="w-full"
          disabled={busy.google || isLoading}
          onClick={() => void start('google')}
        >
          {busy.google ? <Spinner /> : <GoogleLogo />}
          {verb} with Google
        </Button>
      )}
      {googleWaiting ? (
        <p id={GOOGLE_WAIT_HINT_ID} className="text-muted-foreground text-center text-sm">
          Finish signing in with Google in your browser.
        </p>
      ) : null}
      <Button
        type="button"
        className="w-full bg-black text-white hover:bg-black/85 dark:bg-white dark:text-black dark:hover:bg-white/85"
        disabled={busy.apple || isLoading}
        onClick={() => void start('apple')}
      >
        {busy.apple ? <Spinner /> : <AppleLogo />}
        {verb} with Apple
      </Button>
    </div>
  );
}
