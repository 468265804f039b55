/**
 * "Start at login" on this computer: the host writes or removes the desktop's autostart entry.
 * Only the newest request decides what is shown, so quick repeats and answers arriving out of
 * order never leave the switch showing an older choice.
 */
export interface StartAtLoginState {
  /** null until the host has answered the first time. */
  enabled: boolean | null;
  saving: boolean;
  error: string | null;
}

export type HostInvoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

export interface StartAtLogin {
  getState(): StartAtLoginState;
  subscribe(listener: () => void): () => void;
  load(): Promise<void>;
  set(enabled: boolean): Promise<void>;
  /** Answers that arrive later are dropped, until the next load. */
  dispose(): void;
}

function reason(error: unknown): string {
  if (typeof error === 'string' && error) return error;
  if (error instanceof Error && error.message) return error.message;
  return 'the app did not answer';
}

export function createStartAtLogin(invoke: HostInvoke): StartAtLogin {
  let state: StartAtLoginState = { enabled: null, saving: false, error: null };
  // The last value the host confirmed, shown again when a change fails.
  let confirmed: boolean | null = null;
  let latest = 0;
  let disposed = false;
  const listeners = new Set<() => void>();

  const update = (next: Partial<StartAtLoginState>) => {
    state = { ...state, ...next };
    for (const listener of listeners) listener();
  };

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async load() {
      disposed = false;
      const request = ++latest;
      try {
        const answer = await invoke('get_autostart');
        if (disposed || request !== latest) return;
        confirmed = answer === true;
        update({ enabled: confirmed, error: null });
      } catch (error) {
        if (disposed || request !== latest) return;
        update({ error: `Could not read whether Velmora starts at login: ${reason(error)}` });
      }
    },
    async set(enabled) {
      const request = ++latest;
      update({ enabled, saving: true, error: null });
      try {
        const answer = await invoke('set_autostart', { enabled });
        if (disposed || request !== latest) return;
        confirmed = answer === true;
        update({ enabled: confirmed, saving: false });
      } catch (error) {
        if (disposed || request !== latest) return;
        update({
          enabled: confirmed,
          saving: false,
          error: `Could not ${enabled ? 'turn on' : 'turn off'} Start at login: ${reason(error)}`,
        });
      }
    },
    dispose() {
      disposed = true;
    },
  };
}
