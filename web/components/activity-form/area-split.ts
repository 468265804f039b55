/**
 * How an activity's time is split over its areas: the equal split, the redistribution when one
 * share is typed, the ring's arcs, and the border handle of the split editor. Plain functions.
 */

/** Rounds halves upward (toward positive infinity): 2.5 → 3, -2.5 → -2. */
export function roundHalfUp(value: number): number {
  return Math.floor(value + 0.5);
}

/** 100 % over n rows: each gets 100 / n rounded down, the first (100 mod n) one more. */
export function equalSplit(count: number): number[] {
  if (count <= 0) return [];
  const share = Math.floor(100 / count);
  const extra = 100 % count;
  return Array.from({ length: count }, (_, index) => share + (index < extra ? 1 : 0));
}

/** The most one of `count` rows may hold so that every other keeps at least 1 %. */
export function maxShare(count: number): number {
  return Math.max(1, 100 - Math.max(0, count - 1));
}

/**
 * A typed percentage as a whole number, or null when the text is not one ("12.5", "abc",
 * "1e2"). Empty text counts as 0.
 */
export function parsePercentage(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return 0;
  if (!/^\d{1,4}$/.test(trimmed)) return null;
  return Number.parseInt(trimmed, 10);
}

/**
 * The shares after `typed` is entered into row `k`. The value is limited to 1 and to the most
 * that leaves every other row 1 % (so the total never passes 100); the other rows give or take
 * the difference in proportion to their size, and the largest of them absorbs the rounding.
 */
export function redistribute(values: readonly number[], k: number, typed: number): number[] {
  const next = [...values];
  const old = values[k];
  if (old === undefined) return next;
  const v = Math.min(maxShare(values.length), Math.max(1, Math.round(typed) || 0));
  if (v === old || values.length === 1) {
    next[k] = v;
    return next;
  }
  next[k] = v;
  const others = values.map((_, index) => index).filter((index) => index !== k);
  const d = v - old;
  const S = others.reduce((sum, index) => sum + (values[index] ?? 0), 0);
  if (S <= 0) {
    const rest = 100 - v;
    const share = Math.floor(rest / others.length);
    let remainder = rest - share * others.length;
    for (const index of others) {
      next[index] = share + (remainder > 0 ? 1 : 0);
      if (remainder > 0) remainder -= 1;
    }
    return next;
  }
  for (const index of others) {
    const p = values[index] ?? 0;
    next[index] = Math.max(1, p + roundHalfUp((-d * p) / S));
  }
  const total = next.reduce((sum, value) => sum + value, 0);
  const difference = 100 - total;
  if (difference !== 0) {
    const candidates = others.filter((index) => difference > 0 || (next[index] ?? 0) > 1);
    let target: number | undefined;
    for (const index of candidates) {
      if (target === undefined || (next[index] ?? 0) > (next[target] ?? 0)) target = index;
    }
    if (target !== undefined) next[target] = Math.max(1, (next[target] ?? 0) + difference);
  }
  return next;
}

export interface Arc {
  /** Degrees clockwise from the top. */
  start: number;
  sweep: number;
}

/**
 * Arcs of a ring: `gap` degrees after each, the rest shared in proportion, the first starting
 * at `first` degrees. Shares of 0 or less are left out by the callers.
 */
export function ringArcs(values: readonly number[], gap: number, first: number): Arc[] {
  const total = values.reduce((sum, value) => sum + value, 0);
  if (total <= 0) return [];
  const available = 360 - gap * values.length;
  const arcs: Arc[] = [];
  let at = first;
  for (const value of values) {
    const sweep = (available * value) / total;
    arcs.push({ start: at, sweep });
    at += sweep + gap;
  }
  return arcs;
}

/** A point on a circle about (cx, cy); angles clockwise from the top, in degrees. */
export function polar(cx: number, cy: number, radius: number, degrees: number) {
  const radians = ((degrees - 90) * Math.PI) / 180;
  return { x: cx + radius * Math.cos(radians), y: cy + radius * Math.sin(radians) };
}

/** The SVG path of a ring segment between two radii. */
export function arcPath(
  cx: number,
  cy: number,
  outer: number,
  inner: number,
  start: number,
  sweep: number,
): string {
  const clamped = Math.min(sweep, 359.99);
  const end = start + clamped;
  const large = clamped > 180 ? 1 : 0;
  const a = polar(cx, cy, outer, start);
  const b = polar(cx, cy, outer, end);
  const c = polar(cx, cy, inner, end);
  const d = polar(cx, cy, inner, start);
  const f = (n: number) => n.toFixed(3);
  return (
    `M ${f(a.x)} ${f(a.y)} A ${outer} ${outer} 0 ${large} 1 ${f(b.x)} ${f(b.y)} ` +
    `L ${f(c.x)} ${f(c.y)} A ${inner} ${inner} 0 ${large} 0 ${f(d.x)} ${f(d.y)} Z`
  );
}

/** The angle of (x, y) about (cx, cy): 0 at the top, growing clockwise, in [0, 360). */
export function pointerAngle(cx: number, cy: number, x: number, y: number): number {
  const degrees = (Math.atan2(y - cy, x - cx) * 180) / Math.PI + 90;
  return ((degrees % 360) + 360) % 360;
}

/**
 * Dragging the border between rows k and k + 1 to `angle`: row k takes the part of the pair
 * from its start (laid out without gaps) to the angle, row k + 1 the rest; both stay within
 * 1 and the pair's total less 1, rounded halves up.
 */
export function splitAtAngle(values: readonly number[], k: number, angle: number): number[] {
  const a = values[k];
  const b = values[k + 1];
  if (a === undefined || b === undefined) return [...values];
  const T = a + b;
  if (T < 2) return [...values];
  const start = values.slice(0, k).reduce((sum, value) => sum + value, 0) * 3.6;
  const turned = angle < start ? angle + 360 : angle;
  const raw = ((turned - start) / 360) * 100;
  let first = roundHalfUp(Math.min(T - 1, Math.max(1, raw)));
  first = Math.min(T - 1, Math.max(1, first));
  const second = T - first;
  const next = [...values];
  next[k] = first;
  next[k + 1] = second;
  return next;
}
