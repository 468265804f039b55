import './flags.css';

import { Clock, Plus } from 'lucide-react';
import type { CSSProperties, ReactNode } from 'react';

import { cn } from '@/components/ui/cn';
import { settings } from '@/core/settings';

import { useGlyph } from './icon-loader';
import { getFlagCode, hasBundledFlag, iconKeyOf, isFlagEmoji, isSpecialFlag } from './icon-values';

/**
 * Where an icon is drawn. Each view has its own fallback for "no icon" and its own default
 * glyph colour:
 * - `tree`: activity tree rows; a small muted dot, inherited colour.
 * - `form`: the activity form's icon button; a muted plus, the form's colour.
 * - `picker`: the activity picker's list and field; a muted clock, "#374151".
 * - `tile`: track screen tiles; a muted filled circle, inherited colour, emoji at 75 %.
 * - `list`: track screen list rows, daily, weekly and monthly rows; nothing, inherited colour.
 * - `statistics`: statistics rows and detail header; a circle of the item's colour(s).
 * - `timeline`: timeline editor entries; a clock in "#374151".
 * - `compact`: compact history rows; a dot of "#6b7280", and a test order of its own.
 */
export type ActivityIconView =
  'tree' | 'form' | 'picker' | 'tile' | 'list' | 'statistics' | 'timeline' | 'compact';

const DEFAULT_COLORS: Record<ActivityIconView, string | undefined> = {
  tree: undefined,
  form: undefined,
  picker: '#374151',
  tile: undefined,
  list: undefined,
  statistics: undefined,
  timeline: '#374151',
  compact: '#6b7280',
};

export interface ActivityIconProps {
  /** The stored icon value: "icon:<key>", a flag emoji, any other text, or nothing. */
  icon: string | null | undefined;
  /** The record's icon colour; only "icon:" values use it. */
  color?: string | null;
  /** Overrides the view's default glyph colour (the form passes its chosen colour). */
  defaultColor?: string;
  /** Size in pixels of the glyph, flag or text. */
  size?: number;
  view?: ActivityIconView;
  /** Statistics view: the item's colour, or several for a gradient. */
  fallbackColors?: readonly string[];
  className?: string;
}

/** Base address of the flag-image service the compact history rows use; empty = bundled flags. */
function flagImageUrl(code: string): string | null {
  const base = settings.flagImageBaseUrl;
  if (!base) return null;
  return `${base.endsWith('/') ? base : `${base}/`}${code}.png`;
}

// Emoji_Presentation alone misses emoji that need the emoji variation selector (a red heart is
// U+2764 U+FE0F), so the selector counts as asking for emoji presentation too.
const EMOJI_PRESENTATION = /\p{Emoji_Presentation}|\uFE0F/u;

// Colour emoji fonts first: the page's sans-serif fallback may carry monochrome emoji outlines
// that would otherwise win. Letters fall through to the page font.
const EMOJI_FONTS = `'Apple Color Emoji', 'Segoe UI Emoji', 'Noto Color Emoji', var(--font-sans)`;

export function ActivityIcon({
  icon,
  color,
  defaultColor,
  size = 16,
  view = 'list',
  fallbackColors,
  className,
}: ActivityIconProps) {
  // Only white space draws like no icon at all: a blank box tells the user nothing.
  const value = icon && icon.trim() !== '' ? icon : null;
  const glyph = useGlyph(iconKeyOf(value));
  const glyphColor = color || defaultColor || DEFAULT_COLORS[view];
  const common = { 'data-slot': 'activity-icon', 'data-view': view };

  const drawFallback = (): ReactNode =>
    fallback(view, size, glyphColor, fallbackColors, className, common);

  const drawGlyph = (): ReactNode => {
    // The glyph's set is on its way: hold its place so nothing around it moves when it lands.
    if (glyph === undefined) {
      return (
        <span
          {...common}
          data-kind="loading"
          aria-hidden="true"
          className={cn('inline-block shrink-0', className)}
          style={{ width: size, height: size }}
        />
      );
    }
    if (!glyph) return null;
    const Glyph = glyph;
    return (
      <Glyph
        {...common}
        data-kind="glyph"
        size={size}
        color={glyphColor ?? 'currentColor'}
        aria-hidden="true"
        className={cn('shrink-0', className)}
      />
    );
  };

  const drawText = (text: string): ReactNode => {
    const scale = view === 'tile' ? 0.75 : 1;
    return (
      <span
        {...common}
        data-kind="text"
        role="img"
        aria-label={text}
        className={cn('inline-block shrink-0 text-center leading-none', className)}
        style={{ fontSize: size * scale, minWidth: size * scale, fontFamily: EMOJI_FONTS }}
      >
        {text}
      </span>
    );
  };

  const drawFlag = (text: string): ReactNode => {
    const code = getFlagCode(text);
    if (!code) return null;
    if (view === 'compact') {
      const url = flagImageUrl(code);
      if (url) {
        return (
          <img
            {...common}
            data-kind="flag"
            src={url}
            alt={text}
            width={40}
            className={cn('inline-block shrink-0 object-contain', className)}
            style={{ height: size, width: 'auto', maxWidth: 40 }}
          />
        );
      }
    }
    // A flag the bundle has no image for still reads as its two letters.
    if (!hasBundledFlag(code)) return null;
    const scale = view === 'tile' ? 0.75 : 1;
    return (
      <span
        {...common}
        data-kind="flag"
        role="img"
        aria-label={text}
        className={cn(`fi fi-${code} shrink-0 rounded-[2px]`, className)}
        style={{ fontSize: size * scale }}
      />
    );
  };

  if (value === null) return drawFallback();

  if (view === 'compact') {
    if (isFlagEmoji(value) || isSpecialFlag(value)) {
      if (isSpecialFlag(value)) return drawText(value);
      return drawFlag(value) ?? drawText(value);
    }
    if (EMOJI_PRESENTATION.test(value)) return drawText(value);
    return drawGlyph() ?? drawFallback();
  }

  return (
    drawGlyph() ??
    (isFlagEmoji(value) && !isSpecialFlag(value) ? drawFlag(value) : null) ??
    drawText(value)
  );
}

function fallback(
  view: ActivityIconView,
  size: number,
  color: string | undefined,
  fallbackColors: readonly string[] | undefined,
  className: string | undefined,
  common: Record<string, string>,
): ReactNode {
  const box: CSSProperties = { width: size, height: size };
  const props = { ...common, 'data-kind': 'fallback', 'aria-hidden': true } as const;
  switch (view) {
    case 'tree':
      return (
        <span
          {...props}
          className={cn('inline-flex shrink-0 items-center justify-center', className)}
          style={box}
        >
          <span className="size-1.5 rounded-full bg-muted-foreground/50" />
        </span>
      );
    case 'form':
      return (
        <Plus {...props} size={size} className={cn('shrink-0 text-muted-foreground', className)} />
      );
    case 'picker':
      return (
        <Clock {...props} size={size} className={cn('shrink-0 text-muted-foreground', className)} />
      );
    case 'timeline':
      return <Clock {...props} size={size} color={color} className={cn('shrink-0', className)} />;
    case 'tile':
      return (
        <span
          {...props}
          className={cn('inline-block shrink-0 rounded-full bg-muted', className)}
          style={box}
        />
      );
    case 'statistics': {
      const colors = fallbackColors?.length ? fallbackColors : ['#3b82f6'];
      const background =
        colors.length === 1 ? colors[0] : `linear-gradient(135deg, ${colors.join(', ')})`;
      return (
        <span
          {...props}
          className={cn('inline-block shrink-0 rounded-full', className)}
          style={{ ...box, background }}
        />
      );
    }
    case 'compact':
      return (
        <span
          {...props}
          className={cn('inline-flex shrink-0 items-center justify-center', className)}
          style={box}
        >
          <span
            className="rounded-full"
            style={{ width: size / 2, height: size / 2, background: color }}
          />
        </span>
      );
    case 'list':
      return null;
  }
}
