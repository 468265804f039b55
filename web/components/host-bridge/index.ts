/**
 * The web client's way to the desktop host. Every operation loads its part of the bridge code
 * (commands, events, window) on first use, so the public web site never downloads it; callers
 * test isHostPresent() at the moment of use.
 */
import type { UnlistenFn } from './events';
import type { HostEvent } from './host-bridge';
import type { WindowTheme } from './window';

export { isHostPresent } from '@/core/api-client';
export type { HostEvent, UnlistenFn, WindowTheme };
export { HostThemeSync } from './host-theme-sync';

export async function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const commands = await import('./commands');
  return commands.invoke<T>(cmd, args);
}

export async function listen<T = unknown>(
  event: string,
  handler: (event: HostEvent<T>) => void,
): Promise<UnlistenFn> {
  const events = await import('./events');
  return events.listen<T>(event, handler);
}

export async function setTheme(theme: WindowTheme): Promise<void> {
  const window = await import('./window');
  return window.setTheme(theme);
}

export async function setFullscreen(on: boolean): Promise<void> {
  const window = await import('./window');
  return window.setFullscreen(on);
}
