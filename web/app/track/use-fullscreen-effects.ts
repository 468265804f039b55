import { useEffect, useRef } from 'react';

import { isHostPresent, setFullscreen } from '@/components/host-bridge';
import { FULLSCREEN_ATTRIBUTE } from '@/components/navigation/use-fullscreen-flag';

interface FullscreenKeys {
  onEscape: () => void;
  onLeft: () => void;
  onRight: () => void;
}

interface WakeLockLike {
  released: boolean;
  release(): Promise<void>;
}

interface WakeLockNavigator {
  wakeLock?: { request(type: 'screen'): Promise<WakeLockLike> };
}

/**
 * What fullscreen means outside the page's own tree: the root's flag (the frame hides its
 * sidebar), the host window's full screen, a screen wake lock, and the keys.
 */
export function useFullscreenEffects(fullscreen: boolean, keys: FullscreenKeys): void {
  const keysRef = useRef(keys);
  keysRef.current = keys;

  useEffect(() => {
    const root = document.documentElement;
    if (fullscreen) root.setAttribute(FULLSCREEN_ATTRIBUTE, 'true');
    else root.removeAttribute(FULLSCREEN_ATTRIBUTE);
    return () => root.removeAttribute(FULLSCREEN_ATTRIBUTE);
  }, [fullscreen]);

  // Runs on the first showing too, with false: a window left in full screen by an earlier
  // visit comes back to normal.
  useEffect(() => {
    if (!isHostPresent()) return;
    setFullscreen(fullscreen).catch((error: unknown) => {
      console.warn('Host full screen request failed:', error);
    });
  }, [fullscreen]);

  useEffect(() => {
    if (!fullscreen) return;
    const wakeLock = (navigator as Navigator & WakeLockNavigator).wakeLock;
    if (!wakeLock) return;
    let lock: WakeLockLike | null = null;
    let active = true;
    const acquire = () => {
      wakeLock
        .request('screen')
        .then((granted) => {
          if (active) lock = granted;
          else void granted.release();
        })
        .catch(() => {
          // Refused (hidden page, power saving): the screen may dim, nothing else changes.
        });
    };
    const onVisibility = () => {
      if (document.visibilityState === 'visible' && (!lock || lock.released)) acquire();
    };
    acquire();
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      active = false;
      document.removeEventListener('visibilitychange', onVisibility);
      if (lock && !lock.released) void lock.release().catch(() => undefined);
    };
  }, [fullscreen]);

  useEffect(() => {
    if (!fullscreen) return;
    const onKeyDown = (event: KeyboardEvent) => {
      // A control that used the key (a tile moved with the arrow keys) keeps it to itself.
      if (event.defaultPrevented) return;
      if (event.key === 'Escape') keysRef.current.onEscape();
      else if (event.key === 'ArrowLeft') keysRef.current.onLeft();
      else if (event.key === 'ArrowRight') keysRef.current.onRight();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [fullscreen]);
}
