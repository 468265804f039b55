/** Vibration patterns in milliseconds, alternating on and off. */
export const HAPTIC_PATTERNS = {
  light: [30],
  medium: [50],
  heavy: [80],
  success: [30, 50, 30],
  warning: [100],
  error: [50, 30, 50, 30, 50],
  selection: [10],
} as const;

export type HapticPulse = keyof typeof HAPTIC_PATTERNS;

function pulse(name: HapticPulse): void {
  try {
    // Most desktop webviews have no vibration call at all; feedback is a nicety, never an error.
    if (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function')
      navigator.vibrate([...HAPTIC_PATTERNS[name]]);
  } catch {
    // ignored on purpose: see above
  }
}

export const haptics = Object.fromEntries(
  (Object.keys(HAPTIC_PATTERNS) as HapticPulse[]).map((name) => [name, () => pulse(name)]),
) as Record<HapticPulse, () => void>;
