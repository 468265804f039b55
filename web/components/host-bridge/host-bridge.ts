import { isHostPresent } from '@/core/api-client';

/** What a host event handler receives. */
export interface HostEvent<T = unknown> {
  event: string;
  /** The subscription's id. */
  id: number;
  payload: T;
}

/**
 * The object the desktop host injects into its own pages before any page script runs. Its
 * presence is the host-presence test; it is absent in a plain browser.
 */
export interface HostBridge {
  /** The label of the native window the page lives in ("main" for the web client). */
  readonly label: string;
  /** Calls a host command or a built-in operation; rejects with the host's error value. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Registers a function the host can call for events; answers its handle. */
  transformCallback(callback: (message: HostEvent) => void, once?: boolean): number;
  unregisterCallback(handle: number): void;
}

declare global {
  interface Window {
    __HOST_BRIDGE__?: HostBridge;
  }
}

/** The injected bridge, looked up at each use. */
export function hostBridge(): HostBridge {
  const bridge = isHostPresent() ? window.__HOST_BRIDGE__ : undefined;
  if (!bridge) throw new Error('The desktop host is not present');
  return bridge;
}
