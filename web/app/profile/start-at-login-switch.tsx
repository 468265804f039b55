import { useEffect, useState, useSyncExternalStore } from 'react';

import { invoke } from '@/components/host-bridge';
import { Switch } from '@/components/ui/switch';

import { createStartAtLogin } from './start-at-login';

/** The "Start at login" switch; the profile shows it only inside the desktop app. */
export function StartAtLoginSwitch({ id }: { id: string }) {
  const [control] = useState(() => createStartAtLogin((cmd, args) => invoke(cmd, args)));
  const state = useSyncExternalStore(control.subscribe, control.getState);

  useEffect(() => {
    void control.load();
    return () => control.dispose();
  }, [control]);

  return (
    <div className="flex flex-col items-end gap-1">
      <Switch
        id={id}
        aria-busy={state.saving || state.enabled === null}
        checked={state.enabled === true}
        disabled={state.enabled === null && state.error === null}
        onCheckedChange={(checked) => void control.set(checked)}
      />
      {state.error ? (
        <p role="alert" className="max-w-xs text-right text-sm text-red-600 dark:text-red-400">
          {state.error}
        </p>
      ) : null}
    </div>
  );
}
