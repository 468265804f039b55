import { act, render, renderHook, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import { formatLengthSeconds } from './timeline-model';
import { EntryMenu, RunningText, useClockValue } from './timeline-rows';

function renderMenu(canSplit = true) {
  const handlers = { onReplace: vi.fn(), onSplit: vi.fn(), onDelete: vi.fn() };
  render(<EntryMenu entryId={7} name="Reading" canSplit={canSplit} {...handlers} />);
  return { user: userEvent.setup(), ...handlers };
}

// The menu is only built when first asked for; asking must work from the pointer and every
// key a menu button answers to, and the items must reach the entry.
describe('an entry’s actions menu', () => {
  it.each<[string, (user: ReturnType<typeof userEvent.setup>) => Promise<void>]>([
    ['a click', (user) => user.click(screen.getByRole('button', { name: 'Actions for Reading' }))],
    [
      'Enter',
      async (user) => {
        screen.getByRole('button', { name: 'Actions for Reading' }).focus();
        await user.keyboard('{Enter}');
      },
    ],
    [
      'Space',
      async (user) => {
        screen.getByRole('button', { name: 'Actions for Reading' }).focus();
        await user.keyboard(' ');
      },
    ],
    [
      'Arrow Down',
      async (user) => {
        screen.getByRole('button', { name: 'Actions for Reading' }).focus();
        await user.keyboard('{ArrowDown}');
      },
    ],
  ])('opens on %s and its items act on the entry', async (_how, open) => {
    const { user, onSplit } = renderMenu();
    await open(user);
    const items = await screen.findAllByRole('menuitem');
    expect(items.map((item) => item.textContent)).toEqual([
      'Replace Activity',
      'Split Entry',
      'Delete Entry',
    ]);
    await user.click(screen.getByRole('menuitem', { name: 'Split Entry' }));
    expect(onSplit).toHaveBeenCalledWith(7);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('closes on Escape with the focus back on its button, and opens again', async () => {
    const { user, onDelete } = renderMenu(false);
    const button = () => screen.getByRole('button', { name: 'Actions for Reading' });
    await user.click(button());
    await screen.findByRole('menu');
    expect(screen.queryByRole('menuitem', { name: 'Split Entry' })).toBeNull();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(button());
    await user.click(button());
    await user.click(await screen.findByRole('menuitem', { name: 'Delete Entry' }));
    expect(onDelete).toHaveBeenCalledWith(7);
  });

  it('ignores a right click, which is no request for the menu', async () => {
    const { user } = renderMenu();
    await user.pointer({
      keys: '[MouseRight]',
      target: screen.getByRole('button', { name: 'Actions for Reading' }),
    });
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

// The running block and the header total follow the clock through a value that changes once a
// minute: they must draw when it changes, and only then.
describe('a value of the clock', () => {
  it('draws again when the value changes, not on every second between', () => {
    vi.useFakeTimers();
    try {
      vi.setSystemTime(new Date('2025-03-12T10:00:30Z'));
      let renders = 0;
      const { result } = renderHook(() => {
        renders += 1;
        return useClockValue((now) => Math.floor(now / 60_000));
      });
      const first = result.current;
      const before = renders;
      act(() => vi.advanceTimersByTime(20_000));
      expect(result.current).toBe(first);
      expect(renders).toBe(before);
      act(() => vi.advanceTimersByTime(15_000));
      expect(result.current).toBe(first + 1);
      expect(renders).toBe(before + 1);
    } finally {
      vi.useRealTimers();
    }
  });
});

// The running texts are written from the clock without a render: they must still show every
// second, take the width of their text, and stop at the end of the day.
describe('a running text', () => {
  const show = (startMs: number, endMs: number) => formatLengthSeconds(endMs - startMs);

  it('follows the clock second by second, widens with its text and stops at the day end', () => {
    vi.useFakeTimers();
    try {
      const start = Date.parse('2025-03-12T10:00:00Z');
      vi.setSystemTime(start + 10 * 60_000 + 8_500);
      const dayEnd = start + 10 * 60_000 + 11_000;
      const { container } = render(<RunningText startMs={start} dayEnd={dayEnd} show={show} />);
      const box = container.querySelector<HTMLElement>('.timeline-clock');
      const seen = () => [box?.textContent, box?.style.width];
      expect(seen()).toEqual(['10m 8s', '6ch']);
      act(() => vi.advanceTimersByTime(1_000));
      expect(seen()).toEqual(['10m 9s', '6ch']);
      act(() => vi.advanceTimersByTime(1_000));
      expect(seen()).toEqual(['10m 10s', '7ch']);
      act(() => vi.advanceTimersByTime(5_000));
      expect(seen()).toEqual(['10m 11s', '7ch']);
    } finally {
      vi.useRealTimers();
    }
  });

  it('takes its width from a moved start at once, even one its last render already had', () => {
    vi.useFakeTimers();
    try {
      const start = Date.parse('2025-03-12T10:00:00Z');
      vi.setSystemTime(start + 9 * 60_000 + 59_500);
      const dayEnd = start + 60 * 60_000;
      const { container, rerender } = render(
        <RunningText startMs={start} dayEnd={dayEnd} show={show} />,
      );
      const box = container.querySelector<HTMLElement>('.timeline-clock');
      const seen = () => [box?.textContent, box?.style.width];
      expect(seen()).toEqual(['9m 59s', '6ch']);
      act(() => vi.advanceTimersByTime(1_000));
      expect(seen()).toEqual(['10m 0s', '6ch']);
      act(() => vi.advanceTimersByTime(1_000));
      expect(seen()).toEqual(['10m 1s', '6ch']);
      act(() => vi.advanceTimersByTime(9_000));
      expect(seen()).toEqual(['10m 10s', '7ch']);
      // The start moves a minute later: back to a 6-character text, the width of the last render.
      rerender(<RunningText startMs={start + 60_000} dayEnd={dayEnd} show={show} />);
      expect(seen()).toEqual(['9m 10s', '6ch']);
    } finally {
      vi.useRealTimers();
    }
  });
});
