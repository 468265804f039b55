import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { elapsedSeconds, sharedClockNow, useElapsedSeconds, useSharedNow } from './shared-clock';

function Tile({ id, start }: { id: string; start: string }) {
  return <span data-testid={id}>{useElapsedSeconds(start)}</span>;
}

function Clock({ enabled }: { enabled: boolean }) {
  return <span>{useSharedNow(enabled)}</span>;
}

describe('shared clock', () => {
  let frames: FrameRequestCallback[];
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 2, 10, 12, 0, 0, 100));
    frames = [];
    vi.stubGlobal('requestAnimationFrame', (cb: FrameRequestCallback) => frames.push(cb));
    vi.stubGlobal('cancelAnimationFrame', (handle: number) => {
      frames[handle - 1] = () => undefined;
    });
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  const runFrame = () => {
    const pending = frames;
    frames = [];
    act(() => pending.forEach((cb) => cb(performance.now())));
  };

  it('schedules no frame while nobody subscribes', () => {
    const view = render(<Clock enabled={false} />);
    expect(frames).toHaveLength(0);
    view.rerender(<Clock enabled />);
    expect(frames).toHaveLength(1);
    view.unmount();
    runFrame();
    expect(frames).toHaveLength(0);
  });

  it('three timers change in the same frame, once per second', () => {
    const start = new Date(2025, 2, 10, 11, 59, 0).toISOString();
    const view = render(
      <>
        <Tile id="a" start={start} />
        <Tile id="b" start={start} />
        <Tile id="c" start={start} />
      </>,
    );
    expect(frames).toHaveLength(1);
    const texts = () => ['a', 'b', 'c'].map((id) => view.getByTestId(id).textContent);
    const before = texts();
    vi.setSystemTime(new Date(2025, 2, 10, 12, 0, 2, 0));
    runFrame();
    const after = texts();
    expect(new Set(after).size).toBe(1);
    expect(after).not.toEqual(before);
    expect(after[0]).toBe('62');
    view.unmount();
  });

  it('a timer shown after the clock slept starts from the present, not from when it slept', () => {
    const start = new Date(2025, 2, 10, 11, 0, 0).toISOString();
    render(<Tile id="early" start={start} />).unmount();
    runFrame();
    // An hour with nothing on screen: no frames run, so the clock's time is not moved on.
    vi.setSystemTime(new Date(2025, 2, 10, 13, 0, 0, 500));
    const view = render(<Tile id="late" start={start} />);
    expect(view.getByTestId('late').textContent).toBe('7200');
    view.unmount();
  });

  it.each([
    ['the loop slept', false],
    ['frames stopped in a hidden window while a timer listened', true],
  ])('a reader after an idle day reads the present when %s', (_case, listening) => {
    const listener = listening ? render(<Clock enabled />) : null;
    runFrame();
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
    vi.setSystemTime(new Date(2025, 2, 10, 12, 0, 5, 0));
    sharedClockNow();
    runFrame();
    expect(view.getByTestId('t').textContent).toBe('65');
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
