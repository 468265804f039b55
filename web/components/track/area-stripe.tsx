import { DEFAULT_ITEM_COLOR, type Activity, type Area } from '@/core/records';

export const RUNNING_STRIPE_COLOR = '#ef4444';
/** Colour of a share whose area is not in the area list. */
export const UNKNOWN_AREA_COLOR = '#6b7280';

/**
 * The CSS background of a row's left stripe: red while running; with areas in use the area's
 * colour, or hard-stop bands as tall as each share for an activity split between areas.
 */
export function areaStripeBackground(
  activity: Pick<Activity, 'assignments'>,
  areas: readonly Pick<Area, 'id' | 'color'>[],
  options: { running: boolean; useAreas: boolean },
): string {
  if (options.running) return RUNNING_STRIPE_COLOR;
  if (!options.useAreas) return 'transparent';
  const assignments = activity.assignments ?? [];
  if (assignments.length === 0) return 'transparent';
  const colorOf = (areaId: number): string | null => {
    const area = areas.find((candidate) => candidate.id === areaId);
    return area ? (area.color ?? DEFAULT_ITEM_COLOR) : null;
  };
  const [only] = assignments;
  if (assignments.length === 1 && only) return colorOf(only.area_id) ?? 'transparent';

  const stops: string[] = [];
  let from = 0;
  for (const assignment of assignments) {
    const to = from + Math.max(0, assignment.percentage);
    const color = colorOf(assignment.area_id) ?? UNKNOWN_AREA_COLOR;
    stops.push(`${color} ${from}%`, `${color} ${to}%`);
    from = to;
  }
  return `linear-gradient(to bottom, ${stops.join(', ')})`;
}

export function AreaStripe({ background }: { background: string }) {
  return (
    <span
      aria-hidden="true"
      data-slot="area-stripe"
      className="pointer-events-none absolute inset-y-0 left-0 w-[3px]"
      style={{ background }}
    />
  );
}
