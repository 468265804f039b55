import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useState,
  type ReactNode,
} from 'react';

import {
  applyTheme,
  darkModeQuery,
  readThemeChoice,
  resolveTheme,
  THEME_STORAGE_KEY,
  type ResolvedTheme,
  type ThemeChoice,
} from './theme';

export interface ThemeContextValue {
  /** The stored choice. */
  theme: ThemeChoice;
  /** What is on screen: the choice, or the system's preference for "system". */
  resolvedTheme: ResolvedTheme;
  setTheme(choice: ThemeChoice): void;
}

const ThemeContext = createContext<ThemeContextValue | null>(null);

function safeStorage(): Storage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}

/** Holds the colour theme, keeps the root element's class in step, and stores the choice. */
export function ThemeProvider({ children }: { children: ReactNode }) {
  const [theme, setChoice] = useState<ThemeChoice>(() => readThemeChoice(safeStorage()));
  const [systemDark, setSystemDark] = useState(() => darkModeQuery()?.matches ?? false);

  useEffect(() => {
    const query = darkModeQuery();
    if (!query) return;
    const onChange = (event: MediaQueryListEvent) => setSystemDark(event.matches);
    query.addEventListener('change', onChange);
    return () => query.removeEventListener('change', onChange);
  }, []);

  const resolvedTheme = resolveTheme(theme, systemDark);

  // Before paint, so a change never shows one frame in the old theme.
  useLayoutEffect(() => {
    applyTheme(document.documentElement, resolvedTheme);
  }, [resolvedTheme]);

  const setTheme = useCallback((choice: ThemeChoice) => {
    setChoice(choice);
    try {
      safeStorage()?.setItem(THEME_STORAGE_KEY, choice);
    } catch {
      // A full or locked storage keeps the theme for this window only.
    }
  }, []);

  const value = useMemo(
    () => ({ theme, resolvedTheme, setTheme }),
    [theme, resolvedTheme, setTheme],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error('useTheme must be used within ThemeProvider');
  return value;
}
