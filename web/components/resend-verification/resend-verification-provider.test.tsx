import { act, render, renderHook, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ToastProvider } from '@/components/toast/toast-provider';
import { apiClient } from '@/core/api-client';
import { deferred, jsonResponse, stubFetch } from '@/core/test-helpers';

import { RESEND_COOLDOWN_KEY } from './cooldown';
import {
  ResendVerificationProvider,
  useResendVerification,
  type ResendVerificationValue,
} from './resend-verification-provider';

const NOW = new Date('2026-03-02T10:00:00Z').getTime();
const API_BASE = apiClient.getBaseURL();

let resend: ResendVerificationValue;

function Capture() {
  resend = useResendVerification();
  return null;
}

function mount() {
  return render(
    <ToastProvider>
      <ResendVerificationProvider>
        <Capture />
      </ResendVerificationProvider>
    </ToastProvider>,
  );
}

const toasts = () => screen.queryAllByRole('alert').map((toast) => toast.textContent);

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers({ now: NOW });
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the cool-down at start', () => {
  it('continues a cool-down from before the window was closed', () => {
    // Sent 20 seconds ago.
    localStorage.setItem(RESEND_COOLDOWN_KEY, String(NOW - 20_000 + 60_000));
    mount();
    expect(resend.resendCooldown).toBe(40);
    expect(resend.canResend).toBe(false);
  });

  it('forgets a cool-down that ended while the window was closed', () => {
    localStorage.setItem(RESEND_COOLDOWN_KEY, String(NOW - 1));
    mount();
    expect(resend.resendCooldown).toBe(0);
    expect(resend.canResend).toBe(true);
    expect(localStorage.getItem(RESEND_COOLDOWN_KEY)).toBeNull();
  });

  it('counts down once a second and removes the key at 0', () => {
    localStorage.setItem(RESEND_COOLDOWN_KEY, String(NOW + 3_000));
    mount();
    expect(resend.resendCooldown).toBe(3);
    act(() => vi.advanceTimersByTime(1_000));
    expect(resend.resendCooldown).toBe(2);
    act(() => vi.advanceTimersByTime(2_000));
    expect(resend.resendCooldown).toBe(0);
    expect(resend.canResend).toBe(true);
    expect(localStorage.getItem(RESEND_COOLDOWN_KEY)).toBeNull();
  });
});

describe('resendVerificationEmail', () => {
  it('sends once, thanks, and holds further sends for 60 seconds', async () => {
    const requests = stubFetch(API_BASE, () => jsonResponse(200, { message: 'ok' }));
    mount();
    await act(() => resend.resendVerificationEmail('ada@example.test'));
    expect(requests.map((r) => [r.path, r.body])).toEqual([
      ['auth/resend-verification/', { email: 'ada@example.test' }],
    ]);
    expect(toasts()).toEqual(['Verification email sent! Please check your inbox.']);
    expect(resend.resendCooldown).toBe(60);
    expect(localStorage.getItem(RESEND_COOLDOWN_KEY)).toBe(String(NOW + 60_000));

    await act(() => resend.resendVerificationEmail('ada@example.test'));
    expect(requests).toHaveLength(1);

    act(() => vi.advanceTimersByTime(60_000));
    expect(resend.canResend).toBe(true);
    await act(() => resend.resendVerificationEmail('ada@example.test'));
    expect(requests).toHaveLength(2);
  });

  it('sends one mail for two calls in a row while the first runs', async () => {
    const answer = deferred<Response>();
    const requests = stubFetch(API_BASE, () => answer.promise);
    mount();
    let first!: Promise<void>;
    act(() => {
      first = resend.resendVerificationEmail('ada@example.test');
      void resend.resendVerificationEmail('ada@example.test');
    });
    expect(resend.resendLoading).toBe(true);
    expect(resend.canResend).toBe(false);
    answer.resolve(jsonResponse(200, {}));
    await act(() => first);
    expect(requests).toHaveLength(1);
    expect(resend.resendLoading).toBe(false);
  });

  it('does nothing without an address', async () => {
    const requests = stubFetch(API_BASE, () => jsonResponse(200, {}));
    mount();
    await act(() => resend.resendVerificationEmail(''));
    expect(requests).toHaveLength(0);
  });

  it.each([
    [
      () =>
        jsonResponse(429, { detail: 'Too many attempts. Please wait 60 seconds and try again.' }),
      'Too many attempts. Please wait 60 seconds and try again.',
    ],
    [() => Promise.reject(new Error('')), 'Failed to send verification email. Please try again.'],
  ])('a failure shows its message and starts no cool-down (%#)', async (answer, message) => {
    stubFetch(API_BASE, answer);
    mount();
    await act(() => resend.resendVerificationEmail('ada@example.test'));
    expect(toasts()).toEqual([message]);
    expect(console.error).toHaveBeenCalledWith(
      'Failed to resend verification email:',
      expect.anything(),
    );
    expect(resend.resendCooldown).toBe(0);
    expect(resend.resendLoading).toBe(false);
    expect(localStorage.getItem(RESEND_COOLDOWN_KEY)).toBeNull();
  });
});

it('refuses to be used outside its provider', () => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  expect(() =>
    renderHook(() => useResendVerification(), {
      wrapper: ({ children }: { children: ReactNode }) => <>{children}</>,
    }),
  ).toThrow('useResendVerification must be used within a ResendVerificationProvider');
});
