import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import {
  LiveChannel,
  reconnectDelay,
  useLiveChannel,
  type LiveChannelEnvironment,
  type LiveChannelOptions,
} from './live-channel';

/** A socket that only does what the test tells it to. */
class FakeSocket {
  readyState = 0;
  sent: unknown[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((event: { data: string }) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  onclose: (() => void) | null = null;
  constructor(readonly url: string) {}
  send(data: string) {
    this.sent.push(JSON.parse(data));
  }
  close() {
    this.readyState = 3;
    this.onclose?.();
  }
  open() {
    this.readyState = 1;
    this.onopen?.();
  }
  fail() {
    this.readyState = 3;
    this.onerror?.(new Event('error'));
    this.onclose?.();
  }
  receive(data: string) {
    this.onmessage?.({ data });
  }
}

function setup(options: Partial<LiveChannelOptions> = {}, token: string | null = 'tok.en') {
  const sockets: FakeSocket[] = [];
  const doc = new EventTarget() as EventTarget & { visibilityState: DocumentVisibilityState };
  doc.visibilityState = 'visible';
  const win = new EventTarget();
  const env: LiveChannelEnvironment = {
    createSocket: (url) => {
      const socket = new FakeSocket(url);
      sockets.push(socket);
      return socket as unknown as WebSocket;
    },
    getURL: () => 'ws://127.0.0.1:9/ws/time-tracking/',
    getToken: () => token,
    now: () => Date.now(),
    document: doc as unknown as LiveChannelEnvironment['document'],
    window: win as unknown as LiveChannelEnvironment['window'],
  };
  const onMessage = vi.fn();
  const channel = new LiveChannel({ onMessage, ...options }, env);
  const last = (): FakeSocket => {
    const socket = sockets.at(-1);
    if (!socket) throw new Error('no socket was created');
    return socket;
  };
  const showPage = () => doc.dispatchEvent(new Event('visibilitychange'));
  return { channel, sockets, last, onMessage, showPage, win, env };
}

describe('LiveChannel', () => {
  let warn: ReturnType<typeof vi.spyOn>;
  let error: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    vi.useFakeTimers();
    warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('authenticates by the token query parameter and asks for the state once before any ping', () => {
    const onConnect = vi.fn();
    const { channel, last } = setup({ onConnect });
    channel.start();
    expect(last().url).toBe('ws://127.0.0.1:9/ws/time-tracking/?token=tok.en');
    last().open();
    expect(channel.isConnected).toBe(true);
    expect(onConnect).toHaveBeenCalledOnce();
    vi.advanceTimersByTime(30_000);
    last().receive('{"type":"pong"}');
    vi.advanceTimersByTime(30_000);
    expect(last().sent).toEqual([
      { type: 'get_current_state' },
      { type: 'ping' },
      { type: 'ping' },
    ]);
  });

  it('without a token logs and schedules nothing', () => {
    const { channel, sockets } = setup({}, null);
    channel.start();
    vi.advanceTimersByTime(120_000);
    expect(sockets).toHaveLength(0);
    expect(warn).toHaveBeenCalledWith('WebSocket: No access token available');
  });

  it.each([
    [0, 2_000],
    [1, 4_000],
    [3, 16_000],
    [4, 30_000],
    [9, 30_000],
  ])('reconnect delay after %i failed attempts is %i ms', (attempt, delay) => {
    expect(reconnectDelay(attempt)).toBe(delay);
  });

  it('retries on the schedule 2, 4, 8, 16, 30 s and gives up after the tenth attempt', () => {
    const { channel, sockets, last, showPage } = setup();
    channel.start();
    const expected = [2_000, 4_000, 8_000, 16_000, 30_000, 30_000, 30_000, 30_000, 30_000, 30_000];
    for (const delay of expected) {
      const count = sockets.length;
      last().fail();
      vi.advanceTimersByTime(delay - 1);
      expect(sockets).toHaveLength(count);
      vi.advanceTimersByTime(1);
      expect(sockets).toHaveLength(count + 1);
    }
    // The eleventh failure schedules nothing.
    last().fail();
    vi.advanceTimersByTime(10 * 60_000);
    expect(sockets).toHaveLength(11);
    expect(warn).toHaveBeenCalledWith(
      'WebSocket: Max reconnection attempts reached. Real-time sync disabled until page refresh.',
    );
    // Returning to the page connects again, with the attempts reset to the first delay.
    showPage();
    expect(sockets).toHaveLength(12);
    last().fail();
    vi.advanceTimersByTime(2_000);
    expect(sockets).toHaveLength(13);
  });

  it('"online" reconnects at once with the attempts reset', () => {
    const { channel, sockets, last, win } = setup();
    channel.start();
    last().fail();
    win.dispatchEvent(new Event('online'));
    expect(sockets).toHaveLength(2);
  });

  it('an open socket that becomes visible again asks for the state instead of reconnecting', () => {
    const { channel, sockets, last, showPage } = setup();
    channel.start();
    last().open();
    showPage();
    expect(sockets).toHaveLength(1);
    expect(last().sent).toEqual([{ type: 'get_current_state' }, { type: 'get_current_state' }]);
  });

  it('closes a connection without a pong for over 40 s and reconnects after 2 s', () => {
    const { channel, sockets, last } = setup();
    channel.start();
    last().open();
    vi.advanceTimersByTime(30_000); // first ping, 30 s since the open
    expect(last().sent).toContainEqual({ type: 'ping' });
    vi.advanceTimersByTime(30_000); // 60 s without a pong
    expect(warn).toHaveBeenCalledWith(
      'WebSocket: No pong received, connection may be dead. Reconnecting...',
    );
    expect(channel.isConnected).toBe(false);
    vi.advanceTimersByTime(2_000);
    expect(sockets).toHaveLength(2);
  });

  it('delivers every parsed frame except "pong" and survives bad frames and throwing owners', () => {
    const onMessage = vi.fn((message: { type: string }) => {
      if (message.type === 'boom') throw new Error('owner failed');
    });
    const { channel, last } = setup({ onMessage });
    channel.start();
    last().open();
    for (const frame of ['{"type":"pong"}', 'not json', '{"type":"boom"}', '{"type":"brand_new"}'])
      last().receive(frame);
    expect(onMessage.mock.calls.map(([m]) => m.type)).toEqual(['boom', 'brand_new']);
    expect(error).toHaveBeenCalledTimes(2);
    expect(error.mock.calls.every(([text]) => text === 'WebSocket: Failed to parse message')).toBe(
      true,
    );
    expect(channel.isConnected).toBe(true);
  });

  it('send while closed drops the message with a warning', () => {
    const { channel, last } = setup();
    channel.start();
    channel.send({ type: 'ping' });
    expect(last().sent).toEqual([]);
    expect(warn).toHaveBeenCalledWith('WebSocket: Cannot send message, not connected');
  });

  it('a disabled channel never connects', () => {
    const { channel, sockets, win, showPage } = setup({ enabled: false });
    channel.start();
    showPage();
    win.dispatchEvent(new Event('online'));
    expect(sockets).toHaveLength(0);
  });

  it('stopping detaches the socket: no delivery, no reconnect, no page events', () => {
    const onDisconnect = vi.fn();
    const { channel, sockets, last, onMessage, showPage } = setup({ onDisconnect });
    channel.start();
    const socket = last();
    socket.open();
    channel.stop();
    expect(socket.readyState).toBe(3);
    socket.receive('{"type":"current_state","entry":null}');
    socket.onclose?.();
    showPage();
    vi.advanceTimersByTime(120_000);
    expect(onMessage).not.toHaveBeenCalled();
    expect(onDisconnect).not.toHaveBeenCalled();
    expect(sockets).toHaveLength(1);
    expect(channel.isConnected).toBe(false);
  });

  it('reconnect replaces the socket and resets the attempts', () => {
    const { channel, sockets, last } = setup();
    channel.start();
    last().fail();
    vi.advanceTimersByTime(2_000);
    last().fail();
    channel.reconnect();
    expect(sockets).toHaveLength(3);
    last().fail();
    vi.advanceTimersByTime(2_000);
    expect(sockets).toHaveLength(4);
  });
});

describe('useLiveChannel', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  function mount() {
    const { sockets, env } = setup();
    const first = vi.fn();
    const view = renderHook(
      ({ onMessage, enabled }: { onMessage: (message: unknown) => void; enabled: boolean }) =>
        useLiveChannel({ onMessage, enabled }, env),
      { initialProps: { onMessage: first, enabled: true } },
    );
    const socket = sockets.at(-1);
    if (!socket) throw new Error('no socket was created');
    act(() => socket.open());
    expect(view.result.current.isConnected).toBe(true);
    return { view, sockets, socket, first };
  }

  it.each<[string, (mounted: ReturnType<typeof mount>) => void, number]>([
    [
      'its options are replaced',
      ({ view }) => view.rerender({ onMessage: vi.fn(), enabled: true }),
      1,
    ],
    ['it is disabled', ({ view }) => view.rerender({ onMessage: vi.fn(), enabled: false }), 0],
    ['it is unmounted', ({ view }) => view.unmount(), 0],
  ])('when %s the old socket closes and nothing reconnects it', (_case, change, newSockets) => {
    const mounted = mount();
    act(() => change(mounted));
    expect(mounted.socket.readyState).toBe(3);
    act(() => vi.advanceTimersByTime(120_000));
    expect(mounted.sockets).toHaveLength(1 + newSockets);
    // Nothing that arrives on the old socket reaches anyone any more.
    mounted.socket.receive('{"type":"tracking_stopped"}');
    expect(mounted.first).not.toHaveBeenCalled();
  });

  it('hands messages to the newest handler only', () => {
    const { view, sockets, first } = mount();
    const second = vi.fn();
    view.rerender({ onMessage: second, enabled: true });
    const current = sockets.at(-1);
    act(() => current?.open());
    current?.receive('{"type":"pong"}');
    current?.receive('{"type":"tracking_started","entry":null}');
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
    expect(view.result.current.isConnected).toBe(true);
  });
});
