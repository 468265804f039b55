import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';

export const PAGE_HIDDEN_CLASS = 'page-hidden';
export const REDUCED_ANIMATIONS_CLASS = 'reduced-animations';
export const REDUCED_ANIMATIONS_KEY = 'reduced-animations';

const PageVisibilityContext = createContext(true);

function storedReducedAnimations(): boolean {
  try {
    return window.localStorage.getItem(REDUCED_ANIMATIONS_KEY) === 'true';
  } catch {
    return false;
  }
}

/**
 * Marks the root element while the window is hidden ("page-hidden") and when the user asked for
 * fewer animations ("reduced-animations"), so styles and timers can rest.
 */
export function PageVisibilityProvider({ children }: { children: ReactNode }) {
  const [visible, setVisible] = useState(() => document.visibilityState !== 'hidden');

  useEffect(() => {
    const root = document.documentElement;
    const update = () => {
      const hidden = document.visibilityState === 'hidden';
      root.classList.toggle(PAGE_HIDDEN_CLASS, hidden);
      setVisible(!hidden);
    };
    update();
    if (storedReducedAnimations()) root.classList.add(REDUCED_ANIMATIONS_CLASS);
    document.addEventListener('visibilitychange', update);
    return () => {
      document.removeEventListener('visibilitychange', update);
      root.classList.remove(PAGE_HIDDEN_CLASS);
    };
  }, []);

  return (
    <PageVisibilityContext.Provider value={visible}>{children}</PageVisibilityContext.Provider>
  );
}

/** Whether the page is shown; false while the window is minimised or hidden to the tray. */
export function usePageVisible(): boolean {
  return useContext(PageVisibilityContext);
}
