/**
 * The resend cool-down: how long a person waits before another verification mail can be sent.
 * Its end is kept in local storage, so closing and reopening the window does not reset it.
 */

export const RESEND_COOLDOWN_KEY = 'resend_verification_cooldown';
export const RESEND_COOLDOWN_MS = 60_000;
export const RESEND_COOLDOWN_SECONDS = RESEND_COOLDOWN_MS / 1000;

/** Whole seconds left until `endMs`, rounded up; never below 0 nor above one cool-down. */
export function remainingSeconds(endMs: number, nowMs: number): number {
  if (!Number.isFinite(endMs)) return 0;
  const seconds = Math.ceil((endMs - nowMs) / 1000);
  // NOTE: an end far in the future (a clock set back, an edited entry) would block resending
  // for good; one cool-down is the most a person ever waits.
  return Math.min(RESEND_COOLDOWN_SECONDS, Math.max(0, seconds));
}

/** The stored end of the cool-down in milliseconds, or null when none (or garbage) is stored. */
export function readCooldownEnd(storage: Storage | undefined): number | null {
  let text: string | null = null;
  try {
    text = storage?.getItem(RESEND_COOLDOWN_KEY) ?? null;
  } catch {
    return null;
  }
  if (text === null || !/^\d+$/.test(text.trim())) return null;
  const value = Number(text.trim());
  return Number.isSafeInteger(value) ? value : null;
}

export function writeCooldownEnd(storage: Storage | undefined, endMs: number): void {
  try {
    storage?.setItem(RESEND_COOLDOWN_KEY, String(Math.round(endMs)));
  } catch {
    // Full or blocked storage: the cool-down still holds for this window.
  }
}

export function clearCooldownEnd(storage: Storage | undefined): void {
  try {
    storage?.removeItem(RESEND_COOLDOWN_KEY);
  } catch {
    // Nothing to forget when storage cannot be reached.
  }
}

export function pageStorage(): Storage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}
