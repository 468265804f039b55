import { useCallback, useRef } from 'react';

import { useAuth } from '@/core/auth-provider';
import type { User } from '@/core/records';
import { TokenStore } from '@/core/token-store';

import { AnswerOrder } from './answer-order';

function sameAddress(a: User, b: User | null): boolean {
  return b !== null && a.email.toLowerCase() === b.email.toLowerCase();
}

/**
 * Runs a profile request and stores its answer as the signed-in user, unless the session ended
 * (or changed hands) meanwhile, or a newer answer was stored first. Resolves with the answer and
 * whether it was stored; a failed request rejects.
 */
export function useProfileAnswers(): (
  call: () => Promise<User>,
) => Promise<{ user: User; stored: boolean }> {
  const auth = useAuth();
  const latest = useRef(auth);
  latest.current = auth;
  const order = useRef(new AnswerOrder());

  return useCallback(async (call: () => Promise<User>) => {
    const ticket = order.current.take();
    const user = await call();
    const now = latest.current;
    const signedIn = now.isAuthenticated && TokenStore.getAccessToken() !== null;
    if (!signedIn || !sameAddress(user, now.user) || !order.current.accept(ticket)) {
      return { user, stored: false };
    }
    now.updateUser(user);
    return { user, stored: true };
  }, []);
}
