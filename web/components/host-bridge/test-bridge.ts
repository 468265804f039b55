// A stand-in for the bridge the desktop host injects, for the tests of this folder.
import type { HostBridge, HostEvent } from './host-bridge';

interface Call {
  cmd: string;
  args: Record<string, unknown> | undefined;
}

/** A stand-in for the injected bridge: records calls and answers them with `answer`. */
export function installBridge(
  answer: (cmd: string, args?: Record<string, unknown>) => Promise<unknown> = () =>
    Promise.resolve(null),
  label = 'main',
) {
  const calls: Call[] = [];
  const callbacks = new Map<number, (message: HostEvent) => void>();
  let next = 1;
  const bridge: HostBridge = {
    label,
    invoke(cmd, args) {
      calls.push({ cmd, args });
      return answer(cmd, args);
    },
    transformCallback(callback) {
      const handle = next++;
      callbacks.set(handle, callback);
      return handle;
    },
    unregisterCallback(handle) {
      callbacks.delete(handle);
    },
  };
  Object.defineProperty(window, '__HOST_BRIDGE__', { value: bridge, configurable: true });
  return {
    calls,
    callbacks,
    /** The host delivers an event to the handler registered under handle. */
    deliver(handle: number, payload: unknown) {
      callbacks.get(handle)?.({ event: 'e', id: 1, payload });
    },
    /** The host emits event to every handler the page still has subscribed to it. */
    emit(event: string, payload: unknown) {
      for (const call of calls) {
        if (call.cmd !== 'plugin:event|listen' || call.args?.event !== event) continue;
        const handle = Number(call.args.handler);
        callbacks.get(handle)?.({ event, id: 1, payload });
      }
    },
  };
}

export function removeBridge() {
  Reflect.deleteProperty(window, '__HOST_BRIDGE__');
}
