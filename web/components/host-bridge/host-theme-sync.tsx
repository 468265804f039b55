import { useEffect } from 'react';

import { isHostPresent } from '@/core/api-client';

import type { WindowTheme } from './window';

/** The resolved colour theme as the theme provider puts it on the root element, if any yet. */
function resolvedTheme(root: HTMLElement): WindowTheme | null {
  if (root.classList.contains('dark')) return 'dark';
  if (root.classList.contains('light')) return 'light';
  return null;
}

/**
 * Keeps the native window's theme in step with the page's resolved colour theme. It reads the
 * theme from the root element's class, which the theme provider (and the pre-paint script)
 * keep current, so it can sit anywhere in the tree. Renders nothing.
 */
export function HostThemeSync(): null {
  useEffect(() => {
    const root = document.documentElement;
    let last: WindowTheme | null = null;
    const follow = () => {
      const theme = resolvedTheme(root);
      // Unresolved, or a class change that left the theme as it was (the switching marker).
      if (theme === null || theme === last) return;
      last = theme;
      if (!isHostPresent()) return;
      import('./window').then((window) => window.setTheme(theme)).catch(() => undefined);
    };
    follow();
    const observer = new MutationObserver(follow);
    observer.observe(root, { attributes: true, attributeFilter: ['class'] });
    return () => observer.disconnect();
  }, []);
  return null;
}
