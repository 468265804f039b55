import { useSyncExternalStore } from 'react';

/** Minutes without input before the app asks about the time away; null: never ask. */
export type IdleThreshold = number | null;

export const DEFAULT_IDLE_MINUTES = 5;
export const IDLE_THRESHOLD_CHOICES: readonly IdleThreshold[] = [null, 1, 2, 5, 10, 15, 30, 60];
const STORAGE_KEY = 'velmora-idle-minutes';

/** The stored threshold; the default for anything missing or unreadable. */
export function readIdleThreshold(storage: Pick<Storage, 'getItem'> = localStorage): IdleThreshold {
  let text: string | null = null;
  try {
    text = storage.getItem(STORAGE_KEY);
  } catch {
    return DEFAULT_IDLE_MINUTES;
  }
  if (text === 'off') return null;
  const minutes = Number(text);
  return text !== null && Number.isInteger(minutes) && minutes >= 1 && minutes <= 1440
    ? minutes
    : DEFAULT_IDLE_MINUTES;
}

interface IdleSettingsState {
  threshold: IdleThreshold;
  /** Whether this desktop can tell idle time; null until the host has answered. */
  available: boolean | null;
}

let state: IdleSettingsState = { threshold: null, available: null };
let loaded = false;
const listeners = new Set<() => void>();

function update(next: Partial<IdleSettingsState>) {
  state = { ...state, ...next };
  for (const listener of listeners) listener();
}

function snapshot(): IdleSettingsState {
  if (!loaded) {
    loaded = true;
    state = { ...state, threshold: readIdleThreshold() };
  }
  return state;
}

/** Stored on this device only: idle time is a property of this computer. */
export function setIdleThreshold(threshold: IdleThreshold): void {
  try {
    localStorage.setItem(STORAGE_KEY, threshold === null ? 'off' : String(threshold));
  } catch {
    // Private mode or a full quota: the choice still holds until the app closes.
  }
  snapshot();
  update({ threshold });
}

export function setIdleDetectionAvailable(available: boolean): void {
  snapshot();
  if (state.available !== available) update({ available });
}

export function useIdleSettings(): IdleSettingsState {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    snapshot,
    snapshot,
  );
}

/** Tests only: forget what this module has read. */
export function resetIdleSettingsForTests(): void {
  loaded = false;
  state = { threshold: null, available: null };
}
