import { useSyncExternalStore } from 'react';

export const FULLSCREEN_ATTRIBUTE = 'data-fullscreen';

function subscribe(onChange: () => void): () => void {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, {
    attributes: true,
    attributeFilter: [FULLSCREEN_ATTRIBUTE],
  });
  return () => observer.disconnect();
}

function isFullscreen(): boolean {
  return document.documentElement.getAttribute(FULLSCREEN_ATTRIBUTE) === 'true';
}

/** Whether a screen has put the window in full screen (announced on the root element). */
export function useFullscreenFlag(): boolean {
  return useSyncExternalStore(subscribe, isFullscreen, () => false);
}
