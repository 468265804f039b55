import { getActivityColor } from '@/components/activity-icon';
import type { Activity, Area } from '@/core/records';

export type TimelineTheme = 'light' | 'dark';

function channels(hex: string): [number, number, number] | null {
  const match = /^#?([0-9a-f]{6})$/i.exec(hex.trim());
  if (!match) return null;
  const value = Number.parseInt(match[1] as string, 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

function toHex([r, g, b]: [number, number, number]): string {
  return `#${[r, g, b].map((c) => Math.round(c).toString(16).padStart(2, '0')).join('')}`;
}

/** A block's shade of a colour: pale in the light theme, a tint over the dark background. */
export function blockShade(hex: string, theme: TimelineTheme): string {
  const rgb = channels(hex);
  if (!rgb) return theme === 'light' ? '#ffffff' : '#1e1e36';
  if (theme === 'light') return toHex(rgb.map((c) => c + (255 - c) * 0.875) as typeof rgb);
  const [r, g, b] = rgb;
  return toHex([0.2 * r + 20.8, 0.2 * g + 20.8, 0.2 * b + 36.8]);
}

/** The background of an activity's blocks: its areas' colours, else its palette colour. */
export function blockBackground(
  activity: Activity | undefined,
  areas: readonly Area[],
  theme: TimelineTheme,
): string {
  if (!activity) return theme === 'light' ? '#ffffff' : '#1e1e36';
  const colours = (activity.assignments ?? [])
    .map((assignment) => areas.find((area) => area.id === assignment.area_id)?.color)
    .filter((colour): colour is string => typeof colour === 'string' && colour !== '')
    .map((colour) => blockShade(colour, theme));
  if (colours.length === 0) return blockShade(getActivityColor(activity.id), theme);
  if (colours.length === 1) return colours[0] as string;
  return `linear-gradient(135deg, ${colours.join(', ')})`;
}
