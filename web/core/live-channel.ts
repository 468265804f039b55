import { useEffect, useRef, useState } from 'react';

import { apiClient } from './api-client';
import { TokenStore } from './token-store';

export const HEARTBEAT_PERIOD_MS = 30_000;
export const DEAD_CONNECTION_MS = 40_000;
export const FIRST_RECONNECT_DELAY_MS = 2_000;
export const LONGEST_RECONNECT_DELAY_MS = 30_000;
export const RECONNECT_ATTEMPTS = 10;

/** One frame of the channel, in either direction: a JSON object with a `type` member. */
export interface LiveMessage {
  type: string;
  [member: string]: unknown;
}

export interface LiveChannelOptions {
  onMessage: (message: LiveMessage) => void;
  onError?: (event: Event) => void;
  onConnect?: () => void;
  onDisconnect?: () => void;
  enabled?: boolean;
}

/** What the channel needs from the page; tests replace every part. */
export interface LiveChannelEnvironment {
  createSocket: (url: string) => WebSocket;
  getURL: () => string;
  getToken: () => string | null;
  now: () => number;
  document: Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'>;
  window: Pick<Window, 'addEventListener' | 'removeEventListener'>;
}

export function defaultLiveChannelEnvironment(): LiveChannelEnvironment {
  return {
    createSocket: (url) => new WebSocket(url),
    getURL: () => apiClient.getWebSocketURL(),
    getToken: () => TokenStore.getAccessToken(),
    now: () => Date.now(),
    document,
    window,
  };
}

/** The delay before reconnect attempt number `attempt` (counted from 0). */
export function reconnectDelay(attempt: number): number {
  return Math.min(FIRST_RECONNECT_DELAY_MS * 2 ** attempt, LONGEST_RECONNECT_DELAY_MS);
}

const OPEN = 1;
const CONNECTING = 0;

/**
 * The client end of the live tracking channel: one authenticated socket that asks for the current
 * state on every open, keeps itself alive with a heartbeat, reconnects with growing delays and
 * hands every message except heartbeats to its owner.
 */
export class LiveChannel {
  private socket: WebSocket | null = null;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private heartbeatTimer: ReturnType<typeof setInterval> | null = null;
  private lastPong: number;
  private attempts = 0;
  private connecting = false;
  private connected = false;
  private started = false;
  private readonly connectedListeners = new Set<(connected: boolean) => void>();

  constructor(
    private readonly options: LiveChannelOptions,
    private readonly env: LiveChannelEnvironment = defaultLiveChannelEnvironment(),
  ) {
    this.lastPong = env.now();
  }

  get isConnected(): boolean {
    return this.connected;
  }

  private get enabled(): boolean {
    return this.options.enabled ?? true;
  }

  /** Calls `listener` whenever `isConnected` changes; returns the unsubscribe function. */
  subscribeConnected(listener: (connected: boolean) => void): () => void {
    this.connectedListeners.add(listener);
    return () => this.connectedListeners.delete(listener);
  }

  /** Watches the page events and connects; pair with `stop`. */
  start(): void {
    if (this.started) return;
    this.started = true;
    this.env.document.addEventListener('visibilitychange', this.handleVisibility);
    this.env.window.addEventListener('online', this.handleOnline);
    this.connect();
  }

  /** Stops watching the page and disconnects for good. */
  stop(): void {
    if (!this.started) return;
    this.started = false;
    this.env.document.removeEventListener('visibilitychange', this.handleVisibility);
    this.env.window.removeEventListener('online', this.handleOnline);
    this.disconnect();
  }

  send(message: LiveMessage): void {
    if (this.socket && this.socket.readyState === OPEN) {
      this.socket.send(JSON.stringify(message));
      return;
    }
    console.warn('WebSocket: Cannot send message, not connected');
  }

  reconnect(): void {
    this.disconnect();
    this.attempts = 0;
    this.connect();
  }

  connect(): void {
    if (!this.enabled || this.connecting) return;
    const state = this.socket?.readyState;
    if (state === OPEN || state === CONNECTING) return;

    const token = this.env.getToken();
    if (!token) {
      console.warn('WebSocket: No access token available');
      return;
    }

    this.connecting = true;
    let socket: WebSocket;
    try {
      // The service authenticates the socket by this query parameter alone; the token is sent as
      // it is stored, which is what the service expects to read back.
      socket = this.env.createSocket(`${this.env.getURL()}?token=${token}`);
    } catch (error) {
      this.connecting = false;
      console.error('WebSocket: Failed to connect', error);
      return;
    }
    this.socket = socket;
    socket.onopen = () => this.handleOpen();
    socket.onmessage = (event: MessageEvent) => this.handleFrame(event);
    socket.onerror = (event: Event) => {
      this.connecting = false;
      this.options.onError?.(event);
    };
    socket.onclose = () => this.handleClose(socket);
  }

  disconnect(): void {
    this.clearReconnect();
    this.stopHeartbeat();
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onopen = null;
      socket.onmessage = null;
      socket.onerror = null;
      socket.onclose = null;
      // NOTE: a socket still connecting is closed too, so that it never lingers on the service.
      if (socket.readyState === OPEN || socket.readyState === CONNECTING) socket.close();
    }
    this.connecting = false;
    this.setConnected(false);
  }

  private handleOpen(): void {
    this.connecting = false;
    this.setConnected(true);
    this.attempts = 0;
    this.lastPong = this.env.now();
    this.send({ type: 'get_current_state' });
    this.startHeartbeat();
    this.options.onConnect?.();
  }

  private handleFrame(event: MessageEvent): void {
    try {
      const message = JSON.parse(String(event.data)) as LiveMessage;
      if (message && message.type === 'pong') {
        this.lastPong = this.env.now();
        return;
      }
      this.options.onMessage(message);
    } catch (error) {
      console.error('WebSocket: Failed to parse message', error);
    }
  }

  private handleClose(socket: WebSocket): void {
    if (this.socket !== socket) return;
    this.connecting = false;
    this.socket = null;
    this.setConnected(false);
    this.stopHeartbeat();
    this.options.onDisconnect?.();
    if (!this.enabled) return;
    if (this.attempts >= RECONNECT_ATTEMPTS) {
      console.warn(
        'WebSocket: Max reconnection attempts reached. Real-time sync disabled until page refresh.',
      );
      return;
    }
    this.clearReconnect();
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      this.attempts += 1;
      this.connect();
    }, reconnectDelay(this.attempts));
  }

  private startHeartbeat(): void {
    this.stopHeartbeat();
    this.heartbeatTimer = setInterval(() => {
      const socket = this.socket;
      if (!socket || socket.readyState !== OPEN) return;
      if (this.env.now() - this.lastPong > DEAD_CONNECTION_MS) {
        console.warn('WebSocket: No pong received, connection may be dead. Reconnecting...');
        socket.close();
        return;
      }
      this.send({ type: 'ping' });
    }, HEARTBEAT_PERIOD_MS);
  }

  private stopHeartbeat(): void {
    if (this.heartbeatTimer !== null) clearInterval(this.heartbeatTimer);
    this.heartbeatTimer = null;
  }

  private clearReconnect(): void {
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  private setConnected(value: boolean): void {
    if (this.connected === value) return;
    this.connected = value;
    for (const listener of this.connectedListeners) listener(value);
  }

  private readonly handleVisibility = (): void => {
    if (this.env.document.visibilityState !== 'visible') return;
    this.attempts = 0;
    if (this.socket?.readyState === OPEN) {
      this.send({ type: 'get_current_state' });
      return;
    }
    this.connecting = false;
    this.connect();
  };

  private readonly handleOnline = (): void => {
    this.attempts = 0;
    this.connecting = false;
    this.connect();
  };
}

export interface UseLiveChannel {
  isConnected: boolean;
  send: (message: LiveMessage) => void;
  reconnect: () => void;
}

/**
 * Opens a channel for the calling component. A change of `enabled` or of any handler replaces the
 * socket, so owners keep their handlers stable (useCallback) unless they mean to reconnect.
 */
export function useLiveChannel(
  options: LiveChannelOptions,
  env?: LiveChannelEnvironment,
): UseLiveChannel {
  const { onMessage, onError, onConnect, onDisconnect, enabled = true } = options;
  const [isConnected, setIsConnected] = useState(false);
  const channelRef = useRef<LiveChannel | null>(null);

  useEffect(() => {
    const channel = new LiveChannel({ onMessage, onError, onConnect, onDisconnect, enabled }, env);
    channelRef.current = channel;
    const unsubscribe = channel.subscribeConnected(setIsConnected);
    channel.start();
    return () => {
      unsubscribe();
      channel.stop();
      setIsConnected(false);
      if (channelRef.current === channel) channelRef.current = null;
    };
  }, [onMessage, onError, onConnect, onDisconnect, enabled, env]);

  const apiRef = useRef<Omit<UseLiveChannel, 'isConnected'>>({
    send: (message) => {
      if (channelRef.current) channelRef.current.send(message);
      else console.warn('WebSocket: Cannot send message, not connected');
    },
    reconnect: () => channelRef.current?.reconnect(),
  });
  return { isConnected, ...apiRef.current };
}
