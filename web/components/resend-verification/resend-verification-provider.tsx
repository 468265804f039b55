import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';

import { useToast } from '@/components/toast/toast-provider';
import { apiClient } from '@/core/api-client';

import {
  clearCooldownEnd,
  pageStorage,
  readCooldownEnd,
  remainingSeconds,
  RESEND_COOLDOWN_MS,
  writeCooldownEnd,
} from './cooldown';

export interface ResendVerificationValue {
  resendLoading: boolean;
  /** Seconds until another mail may be sent; 0 when it may. */
  resendCooldown: number;
  canResend: boolean;
  resendVerificationEmail(email: string): Promise<void>;
}

const ResendVerificationContext = createContext<ResendVerificationValue | null>(null);

const TICK_MS = 1_000;

function storedRemaining(): number {
  const end = readCooldownEnd(pageStorage());
  return end === null ? 0 : remainingSeconds(end, Date.now());
}

/**
 * One second on. Counted from the stored end rather than by subtraction alone, so a throttled
 * timer in a hidden window still lands on the right second.
 */
function nextSecond(current: number): number {
  const end = readCooldownEnd(pageStorage());
  const left = end === null ? current - 1 : remainingSeconds(end, Date.now());
  return Math.max(0, Math.min(left, current - 1));
}

/** Sends new verification mails for the whole page, at most one a minute. */
export function ResendVerificationProvider({ children }: { children: ReactNode }) {
  const { showToast } = useToast();
  const [resendCooldown, setResendCooldown] = useState(storedRemaining);
  const [resendLoading, setResendLoading] = useState(false);
  // Read by the send itself, so two clicks in one frame cannot both pass the checks.
  const running = useRef(false);
  const cooling = useRef(resendCooldown > 0);
  cooling.current = resendCooldown > 0;

  useEffect(() => {
    if (resendCooldown > 0) return;
    clearCooldownEnd(pageStorage());
  }, [resendCooldown]);

  const counting = resendCooldown > 0;
  useEffect(() => {
    if (!counting) return;
    const timer = window.setInterval(() => setResendCooldown(nextSecond), TICK_MS);
    return () => window.clearInterval(timer);
  }, [counting]);

  const resendVerificationEmail = useCallback(
    async (email: string) => {
      if (!email || running.current || cooling.current) return;
      running.current = true;
      setResendLoading(true);
      try {
        await apiClient.resendVerificationEmail(email);
        showToast('Verification email sent! Please check your inbox.', 'success');
        writeCooldownEnd(pageStorage(), Date.now() + RESEND_COOLDOWN_MS);
        cooling.current = true;
        setResendCooldown(RESEND_COOLDOWN_MS / 1000);
      } catch (error) {
        console.error('Failed to resend verification email:', error);
        showToast(
          error instanceof Error && error.message !== ''
            ? error.message
            : 'Failed to send verification email. Please try again.',
          'error',
        );
      } finally {
        running.current = false;
        setResendLoading(false);
      }
    },
    [showToast],
  );

  const value = useMemo<ResendVerificationValue>(
    () => ({
      resendLoading,
      resendCooldown,
      canResend: resendCooldown === 0 && !resendLoading,
      resendVerificationEmail,
    }),
    [resendLoading, resendCooldown, resendVerificationEmail],
  );

  return (
    <ResendVerificationContext.Provider value={value}>
      {children}
    </ResendVerificationContext.Provider>
  );
}

export function useResendVerification(): ResendVerificationValue {
  const value = useContext(ResendVerificationContext);
  if (!value) {
    throw new Error('useResendVerification must be used within a ResendVerificationProvider');
  }
  return value;
}
