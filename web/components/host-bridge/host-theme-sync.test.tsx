import { render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { HostThemeSync } from './host-theme-sync';
import { installBridge, removeBridge } from './test-bridge';

const root = document.documentElement;

function themeCalls(calls: { cmd: string; args: unknown }[]) {
  return calls.filter((call) => call.cmd === 'plugin:window|set_theme').map((call) => call.args);
}

beforeEach(() => {
  root.className = '';
});
afterEach(() => {
  removeBridge();
  root.className = '';
});

describe('HostThemeSync', () => {
  it('sends the resolved theme when it becomes known and on every change', async () => {
    const host = installBridge();
    render(<HostThemeSync />);
    // Nothing is resolved yet: nothing is sent.
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(host.calls).toEqual([]);

    root.classList.add('light');
    await waitFor(() =>
      expect(themeCalls(host.calls)).toEqual([{ label: 'main', value: 'light' }]),
    );

    // The provider's switch: a marker class comes and goes around the theme change.
    root.classList.add('theme-switching');
    root.classList.replace('light', 'dark');
    root.classList.remove('theme-switching');
    await waitFor(() =>
      expect(themeCalls(host.calls)).toEqual([
        { label: 'main', value: 'light' },
        { label: 'main', value: 'dark' },
      ]),
    );
  });

  it('sends the theme that is already on the page when it mounts', async () => {
    root.classList.add('dark');
    const host = installBridge();
    render(<HostThemeSync />);
    await waitFor(() => expect(themeCalls(host.calls)).toEqual([{ label: 'main', value: 'dark' }]));
  });

  it('ignores a host that fails to change the theme', async () => {
    const unhandled = vi.fn();
    process.on('unhandledRejection', unhandled);
    const host = installBridge(() => Promise.reject('no window is labelled "main"'));
    root.classList.add('dark');
    render(<HostThemeSync />);
    await waitFor(() => expect(host.calls).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 0));
    process.off('unhandledRejection', unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });

  it('stops following once unmounted', async () => {
    root.classList.add('light');
    const host = installBridge();
    const { unmount } = render(<HostThemeSync />);
    await waitFor(() => expect(host.calls).toHaveLength(1));
    unmount();
    root.classList.replace('light', 'dark');
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(host.calls).toHaveLength(1);
  });
});
