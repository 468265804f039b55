import { afterEach, describe, expect, it, vi } from 'vitest';

import { invoke, isHostPresent, listen, setFullscreen, setTheme } from './index';
import { installBridge, removeBridge } from './test-bridge';

afterEach(removeBridge);

describe('invoke', () => {
  it('sends the command with its arguments, an empty object when there are none', async () => {
    const host = installBridge((cmd) =>
      Promise.resolve(cmd === 'start_oauth_server' ? 21849 : null),
    );
    await expect(invoke('start_oauth_server')).resolves.toBe(21849);
    await invoke('open_url', { url: 'https://accounts.example/auth?x=1' });
    expect(host.calls).toEqual([
      { cmd: 'start_oauth_server', args: {} },
      { cmd: 'open_url', args: { url: 'https://accounts.example/auth?x=1' } },
    ]);
  });

  it("rejects with the host's error value as it is", async () => {
    installBridge(() => Promise.reject('No OAuth server running'));
    await expect(invoke('wait_for_oauth_callback')).rejects.toBe('No OAuth server running');
  });

  it('tests for the host at each use, never once for all', async () => {
    expect(isHostPresent()).toBe(false);
    await expect(invoke('open_url', { url: 'x' })).rejects.toThrow(
      'The desktop host is not present',
    );
    installBridge();
    expect(isHostPresent()).toBe(true);
    await expect(invoke('open_url', { url: 'x' })).resolves.toBeNull();
    removeBridge();
    await expect(invoke('open_url', { url: 'x' })).rejects.toThrow();
  });
});

describe('listen', () => {
  it('subscribes to every emitter and hands the handler the payload until unlistened', async () => {
    const host = installBridge((cmd) => Promise.resolve(cmd === 'plugin:event|listen' ? 41 : null));
    const payloads: unknown[] = [];
    const unlisten = await listen<string>('oauth-webview-callback', (event) =>
      payloads.push(event.payload),
    );
    expect(host.calls).toEqual([
      {
        cmd: 'plugin:event|listen',
        args: { event: 'oauth-webview-callback', target: { kind: 'Any' }, handler: 1 },
      },
    ]);
    host.deliver(1, 'https://velmora.example/?code=c&state=s');
    expect(payloads).toEqual(['https://velmora.example/?code=c&state=s']);

    unlisten();
    unlisten();
    expect(host.calls.slice(1)).toEqual([
      { cmd: 'plugin:event|unlisten', args: { event: 'oauth-webview-callback', eventId: 41 } },
    ]);
    host.deliver(1, 'late');
    expect(payloads).toHaveLength(1);
  });

  it('drops the handler when the host refuses the subscription', async () => {
    const host = installBridge(() => Promise.reject('"x y" is not a valid event name'));
    await expect(listen('x y', () => undefined)).rejects.toBe('"x y" is not a valid event name');
    expect(host.callbacks.size).toBe(0);
  });

  it('ignores a failing unlisten', async () => {
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    installBridge((cmd) =>
      cmd === 'plugin:event|listen' ? Promise.resolve(1) : Promise.reject('gone'),
    );
    const unlisten = await listen('e', () => undefined);
    unlisten();
    await new Promise((resolve) => setTimeout(resolve, 0));
    process.off('unhandledRejection', unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });
});

describe('window operations', () => {
  it("address the page's own window by its label", async () => {
    const host = installBridge(undefined, 'apple-auth');
    await setTheme('dark');
    await setTheme('light');
    await setFullscreen(true);
    await setFullscreen(false);
    expect(host.calls).toEqual([
      { cmd: 'plugin:window|set_theme', args: { label: 'apple-auth', value: 'dark' } },
      { cmd: 'plugin:window|set_theme', args: { label: 'apple-auth', value: 'light' } },
      { cmd: 'plugin:window|set_fullscreen', args: { label: 'apple-auth', value: true } },
      { cmd: 'plugin:window|set_fullscreen', args: { label: 'apple-auth', value: false } },
    ]);
  });
});
