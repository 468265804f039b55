import type { User, VerifyEmailResult } from '@/core/records';

export type VerificationStatus = 'loading' | 'success' | 'error';

export interface VerificationState {
  status: VerificationStatus;
  message: string;
  /** The verified account, when the service named it. */
  user?: User;
}

export const VERIFYING: VerificationState = {
  status: 'loading',
  message: 'Verifying your email address...',
};

/**
 * The page was opened without a token: a link cut short, or the page reloaded after the token
 * left the address. There is nothing to wait for, so it says so instead of spinning.
 */
export const MISSING_TOKEN: VerificationState = {
  status: 'error',
  message:
    'This verification link is incomplete. Open the link from your verification email again, or request a new one from your profile.',
};

/** The service says the address is verified when its message mentions success or verified. */
export function isVerifiedMessage(message: unknown): boolean {
  if (typeof message !== 'string') return false;
  const lower = message.toLowerCase();
  return lower.includes('success') || lower.includes('verified');
}

export function stateFromAnswer(answer: VerifyEmailResult): VerificationState {
  const message = typeof answer.message === 'string' ? answer.message : '';
  if (!isVerifiedMessage(message)) {
    return {
      status: 'error',
      message: message || 'Email verification failed. The link may be invalid or expired.',
    };
  }
  const state: VerificationState = {
    status: 'success',
    message: message || 'Your email has been successfully verified!',
  };
  return answer.user ? { ...state, user: answer.user } : state;
}

export function stateFromFailure(error: unknown): VerificationState {
  return {
    status: 'error',
    message:
      error instanceof Error && error.message !== ''
        ? error.message
        : 'An error occurred while verifying your email. Please try again.',
  };
}

/** Whether `candidate` is the signed-in account: addresses compare without letter case. */
export function sameAccount(candidate: User | undefined, signedIn: User | null): boolean {
  if (!candidate || !signedIn) return false;
  return candidate.email.trim().toLowerCase() === signedIn.email.trim().toLowerCase();
}
