import { invoke } from './commands';
import { hostBridge } from './host-bridge';

export type WindowTheme = 'dark' | 'light';

/** Sets the native theme (title bar and frame) of the page's own window. */
export function setTheme(theme: WindowTheme): Promise<void> {
  return currentWindowCall('plugin:window|set_theme', theme);
}

/** Puts the page's own window in full screen, or takes it out. */
export function setFullscreen(on: boolean): Promise<void> {
  return currentWindowCall('plugin:window|set_fullscreen', on);
}

async function currentWindowCall(operation: string, value: unknown): Promise<void> {
  await invoke(operation, { label: hostBridge().label, value });
}
