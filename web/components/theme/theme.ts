/**
 * The colour theme rules, shared by the provider and the pre-paint script in index.html (which
 * repeats them in plain script because it runs before any module loads).
 */

export const THEME_STORAGE_KEY = 'theme';

export type ThemeChoice = 'light' | 'dark' | 'system';
export type ResolvedTheme = 'light' | 'dark';

const DARK_QUERY = '(prefers-color-scheme: dark)';
export const THEME_SWITCHING_CLASS = 'theme-switching';

/** The stored choice; anything unknown (or unreadable storage) counts as "system". */
export function readThemeChoice(storage: Pick<Storage, 'getItem'> | undefined): ThemeChoice {
  let value: string | null = null;
  try {
    value = storage?.getItem(THEME_STORAGE_KEY) ?? null;
  } catch {
    value = null;
  }
  return value === 'light' || value === 'dark' || value === 'system' ? value : 'system';
}

export function resolveTheme(choice: ThemeChoice, systemPrefersDark: boolean): ResolvedTheme {
  if (choice === 'system') return systemPrefersDark ? 'dark' : 'light';
  return choice;
}

/** The operating system's dark-mode query, or null where the platform has none. */
export function darkModeQuery(): MediaQueryList | null {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return null;
  return window.matchMedia(DARK_QUERY);
}

/**
 * Puts the theme class on the root element. Transitions are switched off for that frame, so
 * surfaces with a colour transition do not fade one by one into the new theme.
 */
export function applyTheme(root: HTMLElement, theme: ResolvedTheme): void {
  if (
    root.classList.contains(theme) &&
    !root.classList.contains(theme === 'dark' ? 'light' : 'dark')
  ) {
    return;
  }
  root.classList.add(THEME_SWITCHING_CLASS);
  root.classList.remove(theme === 'dark' ? 'light' : 'dark');
  root.classList.add(theme);
  // Reading a computed style makes the browser apply the new colours before transitions return.
  void window.getComputedStyle(root).opacity;
  const restore = () => root.classList.remove(THEME_SWITCHING_CLASS);
  if (typeof window.requestAnimationFrame === 'function') window.requestAnimationFrame(restore);
  else restore();
}
