import { useEffect, useRef } from 'react';

import { settings } from '@/core/settings';

/**
 * Delays before fetching a token again after a failed fetch, in order; the last one repeats.
 * A sign-up page left open while the network is down recovers on its own once it is back.
 */
export const CAPTCHA_RETRY_DELAYS_MS: readonly number[] = [2_000, 5_000, 15_000, 30_000];

/** Site keys that mean "the local service issues the tokens". */
export const LOCAL_CAPTCHA_SITE_KEYS: readonly string[] = ['', 'local'];

export interface CaptchaProps {
  onToken(token: string): void;
  onExpire(): void;
  onError(): void;
  siteKey?: string;
}

interface IssuedToken {
  token: string;
  expires_in: number;
}

function isIssuedToken(value: unknown): value is IssuedToken {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return (
    typeof record.token === 'string' && record.token !== '' && typeof record.expires_in === 'number'
  );
}

async function fetchLocalToken(signal: AbortSignal): Promise<IssuedToken> {
  const response = await fetch(`${settings.apiBaseUrl}captcha/token/`, { signal });
  if (!response.ok) throw new Error(`captcha token: HTTP ${response.status}`);
  const body: unknown = await response.json();
  if (!isIssuedToken(body)) throw new Error('captcha token: unexpected answer');
  return body;
}

/**
 * The invisible verification widget. With the local site key the token comes from the local
 * service, which checks it again at sign-up; the widget renders nothing either way.
 */
export function Captcha({
  onToken,
  onExpire,
  onError,
  siteKey = settings.captchaSiteKey,
}: CaptchaProps) {
  // The callbacks change on every render of the page; the token must be fetched once.
  const callbacks = useRef({ onToken, onExpire, onError });
  callbacks.current = { onToken, onExpire, onError };

  useEffect(() => {
    const controller = new AbortController();
    // The one pending timer: the token's expiry or the next retry.
    let timer: ReturnType<typeof setTimeout> | undefined;
    let failures = 0;
    if (!LOCAL_CAPTCHA_SITE_KEYS.includes(siteKey)) {
      // Only the local stand-in can be reached from this build; another provider's widget
      // would need its script, which is not part of this client.
      console.error(`Captcha provider for site key "${siteKey}" is not available`);
      callbacks.current.onError();
      return;
    }
    const issue = () => {
      fetchLocalToken(controller.signal).then(
        ({ token, expires_in }) => {
          if (controller.signal.aborted) return;
          failures = 0;
          callbacks.current.onToken(token);
          // Like a hosted invisible widget, verify again on its own once the token lapses.
          timer = setTimeout(() => {
            callbacks.current.onExpire();
            issue();
          }, expires_in * 1000);
        },
        (error: unknown) => {
          if (controller.signal.aborted) return;
          console.error('Captcha error:', error);
          callbacks.current.onError();
          const delay =
            CAPTCHA_RETRY_DELAYS_MS[Math.min(failures, CAPTCHA_RETRY_DELAYS_MS.length - 1)];
          failures += 1;
          timer = setTimeout(issue, delay);
        },
      );
    };
    issue();
    return () => {
      controller.abort();
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [siteKey]);

  return <div data-testid="captcha" data-site-key={siteKey} hidden />;
}
