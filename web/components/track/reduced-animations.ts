import { useCallback, useEffect, useState } from 'react';

export const REDUCED_ANIMATIONS_KEY = 'reduced-animations';
export const REDUCED_ANIMATIONS_CLASS = 'reduced-animations';

function readStored(): boolean {
  try {
    return window.localStorage.getItem(REDUCED_ANIMATIONS_KEY) === 'true';
  } catch {
    return false;
  }
}

export interface ReducedAnimations {
  isReduced: boolean;
  toggle: () => void;
  setReduced: (reduced: boolean) => void;
}

/** The battery-saver setting: owns the stored value and the class on the root element. */
export function useReducedAnimations(): ReducedAnimations {
  const [isReduced, setReduced] = useState(readStored);

  useEffect(() => {
    document.documentElement.classList.toggle(REDUCED_ANIMATIONS_CLASS, isReduced);
    try {
      window.localStorage.setItem(REDUCED_ANIMATIONS_KEY, isReduced ? 'true' : 'false');
    } catch {
      // Storage can be full or blocked; the class still applies for this page.
    }
  }, [isReduced]);

  const toggle = useCallback(() => setReduced((value) => !value), []);
  return { isReduced, toggle, setReduced };
}

/** Read-only view of the setting for components that only adapt to it. */
export function useReducedAnimationsFlag(): boolean {
  const [isReduced, setIsReduced] = useState(false);
  useEffect(() => {
    setIsReduced(readStored());
    const onStorage = (event: StorageEvent) => {
      if (event.key === null || event.key === REDUCED_ANIMATIONS_KEY) setIsReduced(readStored());
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);
  return isReduced;
}
