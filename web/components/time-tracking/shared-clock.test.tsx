import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import {
  elapsedSeconds,
  sharedClockNow,
  subscribeSharedClock,
  useElapsedSeconds,
  useSharedNow,
} from './shared-clock';

function Tile({ id, start }: { id: string; start: string }) {
  return <span data-testid={id}>{useElapsedSeconds(start)}</span>;
}

function Clock({ enabled }: { enabled: boolean }) {
  return <span>{useSharedNow(enabled)}</span>;
}

function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  document.dispatchEvent(new Event('visibilitychange'));
}

describe('shared clock', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 2, 10, 12, 0, 0, 100));
  });
  afterEach(() => {
    setVisibility('visible');
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

  /** Every way the clock could ask to be woken: timers and animation frames. */
  const spyOnWakes = () => {
    const timers = vi.spyOn(globalThis, 'setTimeout');
    const frames = vi.spyOn(globalThis, 'requestAnimationFrame');
    return {
      count: () => timers.mock.calls.length + frames.mock.calls.length,
      clear: () => {
        timers.mockClear();
        frames.mockClear();
      },
    };
  };

  it('wakes once per second at the boundary while a timer runs, and never without a subscriber', () => {
    const wakes = spyOnWakes();
    const seen: number[] = [];
    expect(vi.getTimerCount()).toBe(0);
    const unsubscribe = subscribeSharedClock((now) => seen.push(now));
    vi.advanceTimersByTime(10_000);
    // A few wakes per second at most; here exactly one per boundary crossed.
    expect(wakes.count()).toBeLessThanOrEqual(11);
    expect(seen).toHaveLength(10);
    // Each wake lands just after a whole second, so the digits change with the wall clock.
    for (const now of seen) expect(now % 1000).toBeLessThan(50);
    unsubscribe();
    expect(vi.getTimerCount()).toBe(0);
    wakes.clear();
    vi.advanceTimersByTime(10_000);
    expect(wakes.count()).toBe(0);
    expect(seen).toHaveLength(10);
  });

  it('sleeps while the page is hidden and shows the present when it comes back', () => {
    const seen: number[] = [];
    const unsubscribe = subscribeSharedClock((now) => seen.push(now));
    vi.advanceTimersByTime(2_000);
    expect(seen).toHaveLength(2);

    setVisibility('hidden');
    expect(vi.getTimerCount()).toBe(0);
    const wakes = spyOnWakes();
    vi.advanceTimersByTime(60_000);
    expect(wakes.count()).toBe(0);
    expect(seen).toHaveLength(2);

    vi.setSystemTime(new Date(2025, 2, 10, 12, 5, 0, 300));
    setVisibility('visible');
    expect(seen.at(-1)).toBe(new Date(2025, 2, 10, 12, 5, 0, 300).getTime());
    expect(vi.getTimerCount()).toBe(1);
    vi.advanceTimersByTime(1_000);
    expect(seen).toHaveLength(4);
    unsubscribe();
  });

  it('a timer shown in a hidden page does not start the clock', () => {
    setVisibility('hidden');
    const view = render(<Clock enabled />);
    expect(vi.getTimerCount()).toBe(0);
    view.unmount();
    setVisibility('visible');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('schedules nothing while nobody subscribes', () => {
    const view = render(<Clock enabled={false} />);
    expect(vi.getTimerCount()).toBe(0);
    view.rerender(<Clock enabled />);
    expect(vi.getTimerCount()).toBe(1);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('three timers change in the same wake, once per second', () => {
    const start = new Date(2025, 2, 10, 11, 59, 0).toISOString();
    const view = render(
      <>
        <Tile id="a" start={start} />
        <Tile id="b" start={start} />
        <Tile id="c" start={start} />
      </>,
    );
    expect(vi.getTimerCount()).toBe(1);
    const texts = () => ['a', 'b', 'c'].map((id) => view.getByTestId(id).textContent);
    const before = texts();
    advance(1_910);
    const after = texts();
    expect(new Set(after).size).toBe(1);
    expect(after).not.toEqual(before);
    expect(after[0]).toBe('62');
    view.unmount();
  });

  it('a timer shown after the clock slept starts from the present, not from when it slept', () => {
    const start = new Date(2025, 2, 10, 11, 0, 0).toISOString();
    render(<Tile id="early" start={start} />).unmount();
    // An hour with nothing on screen: nothing wakes, so the clock's time is not moved on.
    vi.setSystemTime(new Date(2025, 2, 10, 13, 0, 0, 500));
    const view = render(<Tile id="late" start={start} />);
    expect(view.getByTestId('late').textContent).toBe('7200');
    view.unmount();
  });

  it.each([
    ['the clock slept', false],
    ['the page was hidden while a timer listened', true],
  ])('a reader after an idle day reads the present when %s', (_case, listening) => {
    const listener = listening ? render(<Clock enabled />) : null;
    if (listening) setVisibility('hidden');
    vi.setSystemTime(new Date(2025, 2, 11, 9, 30, 0, 0));
    const today = new Date(2025, 2, 11, 9, 30, 0, 0).getTime();
    expect(sharedClockNow()).toBe(today);
    const idle = render(<Clock enabled={false} />);
    expect(idle.container.textContent).toBe(String(today));
    idle.unmount();
    listener?.unmount();
  });

  it('a reader that moved the clock on does not keep the listeners from ticking', () => {
    const view = render(<Tile id="t" start={new Date(2025, 2, 10, 11, 59, 0).toISOString()} />);
    advance(900);
    // Read on the boundary, a moment before the clock's own wake.
    sharedClockNow();
    advance(10);
    expect(view.getByTestId('t').textContent).toBe('61');
    view.unmount();
  });

  it.each<[string, string | undefined, boolean, number]>([
    ['no start', undefined, true, 0],
    ['started before midnight, clamped', new Date(2025, 2, 9, 23, 0).toISOString(), true, 43_200],
    [
      'started before midnight, unclamped',
      new Date(2025, 2, 9, 23, 0).toISOString(),
      false,
      46_800,
    ],
    ['start in the future', new Date(2025, 2, 10, 13, 0).toISOString(), true, 0],
  ])('elapsed seconds: %s', (_, start, clamp, seconds) => {
    expect(elapsedSeconds(start, new Date(2025, 2, 10, 12, 0, 0).getTime(), clamp)).toBe(seconds);
  });
});
