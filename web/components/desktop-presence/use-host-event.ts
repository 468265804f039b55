import { useEffect, useRef } from 'react';

import { isHostPresent, listen, type UnlistenFn } from '@/components/host-bridge';

/**
 * Calls handler with each payload of a host event while the component is mounted, always the
 * newest handler. Outside the desktop app it does nothing.
 */
export function useHostEvent(event: string, handler: (payload: unknown) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!isHostPresent()) return;
    let active = true;
    let unlisten: UnlistenFn | null = null;
    listen(event, (message) => {
      if (active) latest.current(message.payload);
    }).then(
      (stop) => {
        if (active) unlisten = stop;
        else stop();
      },
      (error: unknown) => console.warn(`Cannot follow the host's ${event} events:`, error),
    );
    return () => {
      active = false;
      unlisten?.();
    };
  }, [event]);
}
