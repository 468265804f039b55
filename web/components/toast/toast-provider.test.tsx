import { act, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { showToast as showStoreToast } from '@/core/toast-sink';

import { ToastProvider, useToast, type ToastContextValue } from './toast-provider';

let api: ToastContextValue;

function Capture() {
  api = useToast();
  return null;
}

beforeEach(() => {
  vi.useFakeTimers();
  render(
    <ToastProvider>
      <Capture />
    </ToastProvider>,
  );
});

afterEach(() => {
  vi.useRealTimers();
});

const messages = () => screen.queryAllByRole('alert').map((toast) => toast.textContent);

describe('toasts', () => {
  it('stack in order and each vanishes four seconds after it appeared', () => {
    act(() => api.showToast('first'));
    act(() => vi.advanceTimersByTime(1_000));
    act(() => api.showToast('second', 'success'));
    act(() => vi.advanceTimersByTime(1_000));
    act(() => api.showToast('third', 'error'));
    expect(messages()).toEqual(['first', 'second', 'third']);

    act(() => vi.advanceTimersByTime(1_999));
    expect(messages()).toEqual(['first', 'second', 'third']);
    act(() => vi.advanceTimersByTime(1));
    expect(messages()).toEqual(['second', 'third']);
    act(() => vi.advanceTimersByTime(1_000));
    expect(messages()).toEqual(['third']);
    act(() => vi.advanceTimersByTime(1_000));
    expect(messages()).toEqual([]);
  });

  it('keeps a toast for its own time-out', () => {
    act(() => api.showToast('slow', 'info', 10_000));
    act(() => vi.advanceTimersByTime(9_999));
    expect(messages()).toEqual(['slow']);
    act(() => vi.advanceTimersByTime(1));
    expect(messages()).toEqual([]);
  });

  it.each([
    [undefined, 'info'],
    ['info', 'info'],
    ['success', 'success'],
    ['error', 'error'],
  ] as const)('variant %s draws as %s', (variant, shown) => {
    act(() => api.showToast('hello', variant));
    expect(screen.getByRole('alert')).toHaveAttribute('data-variant', shown);
  });

  it('shows what the stores announce', () => {
    act(() => showStoreToast('Area created', 'success'));
    expect(screen.getByRole('alert')).toHaveTextContent('Area created');
    expect(screen.getByRole('alert')).toHaveAttribute('data-variant', 'success');
  });

  it('can be dismissed before its time', () => {
    act(() => api.showToast('gone'));
    act(() => screen.getByRole('button', { name: 'Dismiss' }).click());
    expect(messages()).toEqual([]);
  });
});

it('useToast outside the provider says so', () => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  expect(() => renderHook(() => useToast())).toThrow('useToast must be used within ToastProvider');
  vi.restoreAllMocks();
});
