import { invoke } from './commands';
import { hostBridge, type HostEvent } from './host-bridge';

/** Ends a subscription; the host is told without waiting for its answer. */
export type UnlistenFn = () => void;

/**
 * Subscribes handler to a host event from every emitter. Resolves once the host has taken the
 * subscription, with the function that ends it.
 */
export async function listen<T = unknown>(
  event: string,
  handler: (event: HostEvent<T>) => void,
): Promise<UnlistenFn> {
  const bridge = hostBridge();
  const handle = bridge.transformCallback(handler as (event: HostEvent) => void);
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', {
      event,
      target: { kind: 'Any' },
      handler: handle,
    });
  } catch (error) {
    bridge.unregisterCallback(handle);
    throw error;
  }
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    bridge.unregisterCallback(handle);
    // The handler is already gone on this side, so a failure here changes nothing for the page.
    invoke('plugin:event|unlisten', { event, eventId }).catch(() => undefined);
  };
}
