import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { Captcha, CAPTCHA_RETRY_DELAYS_MS } from './captcha';

const issued = (token: string, expiresIn = 300) =>
  new Response(JSON.stringify({ token, expires_in: expiresIn }), { status: 200 });

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('Captcha', () => {
  it('fetches a new token after failed fetches, waiting longer each time, without a reload', async () => {
    const fetched = vi
      .spyOn(globalThis, 'fetch')
      .mockRejectedValueOnce(new TypeError('network down'))
      .mockResolvedValueOnce(new Response('busy', { status: 503 }))
      .mockResolvedValueOnce(issued('t-1'));
    const events: string[] = [];
    render(
      <Captcha
        siteKey="local"
        onToken={(token) => events.push(`token ${token}`)}
        onExpire={() => events.push('expired')}
        onError={() => events.push('error')}
      />,
    );
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(events).toEqual(['error']);
    await act(() => vi.advanceTimersByTimeAsync((CAPTCHA_RETRY_DELAYS_MS[0] ?? 0) - 1));
    expect(fetched).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(events).toEqual(['error', 'error']);
    await act(() => vi.advanceTimersByTimeAsync(CAPTCHA_RETRY_DELAYS_MS[1] ?? 0));
    expect(events).toEqual(['error', 'error', 'token t-1']);
    expect(fetched).toHaveBeenCalledTimes(3);
  });

  it('fetches a new token when the token expires, and stops when it goes away', async () => {
    const fetched = vi
      .spyOn(globalThis, 'fetch')
      .mockResolvedValueOnce(issued('t-1', 60))
      .mockResolvedValueOnce(issued('t-2', 60));
    const events: string[] = [];
    const view = render(
      <Captcha
        siteKey="local"
        onToken={(token) => events.push(`token ${token}`)}
        onExpire={() => events.push('expired')}
        onError={() => events.push('error')}
      />,
    );
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(events).toEqual(['token t-1', 'expired', 'token t-2']);
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(10 * 60_000));
    expect(fetched).toHaveBeenCalledTimes(2);
  });
});
