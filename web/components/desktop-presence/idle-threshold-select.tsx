import {
  IDLE_THRESHOLD_CHOICES,
  setIdleThreshold,
  useIdleSettings,
  type IdleThreshold,
} from './idle-threshold';

function labelOf(threshold: IdleThreshold): string {
  if (threshold === null) return 'Off';
  return threshold === 60 ? 'After 1 hour' : `After ${threshold} min`;
}

/** Whether the profile offers the idle setting: only where this desktop can tell idle time. */
export function useIdleDetectionAvailable(): boolean {
  return useIdleSettings().available === true;
}

/** The idle threshold choice for the profile screen. */
export function IdleThresholdSelect({ id }: { id: string }) {
  const { threshold } = useIdleSettings();
  const choices = IDLE_THRESHOLD_CHOICES.includes(threshold)
    ? IDLE_THRESHOLD_CHOICES
    : [...IDLE_THRESHOLD_CHOICES, threshold];
  return (
    <select
      id={id}
      value={threshold === null ? 'off' : String(threshold)}
      onChange={(event) =>
        setIdleThreshold(event.target.value === 'off' ? null : Number(event.target.value))
      }
      className="h-9 w-40 rounded-md border border-input bg-background px-3 text-sm text-foreground shadow-xs outline-none focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/45"
    >
      {choices.map((choice) => (
        <option key={choice ?? 'off'} value={choice === null ? 'off' : String(choice)}>
          {labelOf(choice)}
        </option>
      ))}
    </select>
  );
}
