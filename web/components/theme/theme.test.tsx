import { act, render, renderHook, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { readThemeChoice, resolveTheme } from './theme';
import { ThemeProvider, useTheme } from './theme-provider';
import { ThemeToggle } from './theme-toggle';

/** A stand-in for the system's dark-mode setting that the test can flip. */
function systemDarkMode(initial: boolean) {
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const query = {
    matches: initial,
    addEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) =>
      listeners.add(listener),
    removeEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) =>
      listeners.delete(listener),
  };
  vi.stubGlobal(
    'matchMedia',
    vi.fn(() => query),
  );
  return (dark: boolean) => {
    query.matches = dark;
    for (const listener of listeners) listener({ matches: dark } as MediaQueryListEvent);
  };
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = '';
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('theme rules', () => {
  it.each([
    ['light', 'light'],
    ['dark', 'dark'],
    ['system', 'system'],
    [null, 'system'],
    ['purple', 'system'],
    ['DARK', 'system'],
    ['', 'system'],
  ])('a stored %j reads as %s', (stored, choice) => {
    expect(readThemeChoice({ getItem: () => stored })).toBe(choice);
  });

  it('an unreadable storage reads as "system"', () => {
    const broken = {
      getItem: () => {
        throw new Error('SecurityError');
      },
    };
    expect(readThemeChoice(broken)).toBe('system');
  });

  it.each([
    ['light', true, 'light'],
    ['dark', false, 'dark'],
    ['system', true, 'dark'],
    ['system', false, 'light'],
  ] as const)('%s with a dark system %s resolves to %s', (choice, dark, resolved) => {
    expect(resolveTheme(choice, dark)).toBe(resolved);
  });
});

describe('ThemeProvider', () => {
  it('follows the system while the choice is "system"', () => {
    const setSystemDark = systemDarkMode(false);
    localStorage.setItem('theme', 'whatever');
    const { result } = renderHook(() => useTheme(), { wrapper: ThemeProvider });
    expect(result.current.theme).toBe('system');
    expect(document.documentElement).toHaveClass('light');

    act(() => setSystemDark(true));
    expect(result.current.resolvedTheme).toBe('dark');
    expect(document.documentElement).toHaveClass('dark');
    expect(document.documentElement).not.toHaveClass('light');
  });

  it('a stored choice wins over the system and the toggle stores the new one', async () => {
    systemDarkMode(true);
    localStorage.setItem('theme', 'light');
    render(
      <ThemeProvider>
        <ThemeToggle />
      </ThemeProvider>,
    );
    expect(document.documentElement).toHaveClass('light');
    await userEvent.click(screen.getByRole('button', { name: 'Toggle theme' }));
    expect(document.documentElement).toHaveClass('dark');
    expect(localStorage.getItem('theme')).toBe('dark');
  });

  it('suppresses transitions only while the class changes', () => {
    systemDarkMode(false);
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) =>
      frames.push(callback),
    );
    const { result } = renderHook(() => useTheme(), { wrapper: ThemeProvider });
    frames.splice(0).forEach((frame) => frame(0));

    act(() => result.current.setTheme('dark'));
    expect(document.documentElement).toHaveClass('dark', 'theme-switching');
    frames.splice(0).forEach((frame) => frame(0));
    expect(document.documentElement).not.toHaveClass('theme-switching');
  });
});
