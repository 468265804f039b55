import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { PeriodNavigator, type PeriodMode, type PeriodNavigatorProps } from './period-navigator';

// A Monday; the locale is pinned so the labels read the same on every machine.
const DATE = new Date(2026, 11, 14, 12, 0);

beforeEach(() => {
  vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
});
afterEach(() => {
  vi.restoreAllMocks();
});

function renderNavigator(props: Partial<PeriodNavigatorProps> = {}) {
  const handlers = {
    onPrevious: vi.fn(),
    onNext: vi.fn(),
    onToday: vi.fn(),
    onViewModeChange: vi.fn(),
  };
  const view = render(
    <div>
      <PeriodNavigator selectedDate={DATE} viewMode="day" {...handlers} {...props} />
      <p>outside</p>
    </div>,
  );
  return { user: userEvent.setup(), ...handlers, ...view };
}

describe('PeriodNavigator', () => {
  it.each<[PeriodMode, string, string | null]>([
    ['day', 'Mon Dec 14, 2026', 'Today'],
    // en-US weeks start on Sunday.
    ['week', 'Dec 13 – 19, 2026', 'This week'],
    ['month', 'December 2026', 'This month'],
    ['quarter', 'Q4 Oct – Dec, 2026', 'This quarter'],
    ['year', '2026', 'This year'],
    ['custom', 'Dec 1 – 9', null],
  ])('labels %s mode %j with hint %j', (viewMode, label, hint) => {
    renderNavigator({ viewMode, customDateLabel: 'Dec 1 – 9' });
    const button = screen.getByTestId('period-label');
    expect(button.firstElementChild?.textContent?.replace(/\s+/g, ' ')).toBe(label);
    if (hint) expect(button).toHaveTextContent(hint);
    else expect(button.children).toHaveLength(1);
    const stepping = viewMode !== 'custom';
    expect(screen.queryByRole('button', { name: 'Previous' }) !== null).toBe(stepping);
    expect(screen.queryByRole('button', { name: 'Next' }) !== null).toBe(stepping);
  });

  it('steps and returns to today through its buttons', async () => {
    const { user, onPrevious, onNext, onToday } = renderNavigator();
    await user.click(screen.getByRole('button', { name: 'Previous' }));
    await user.click(screen.getByRole('button', { name: 'Next' }));
    await user.click(screen.getByTestId('period-label'));
    expect([onPrevious, onNext, onToday].map((handler) => handler.mock.calls.length)).toEqual([
      1, 1, 1,
    ]);
  });

  it('disables next, and the today button without its hint, when told to', () => {
    renderNavigator({ isNextDisabled: true, isTodayDisabled: true });
    expect(screen.getByRole('button', { name: 'Next' })).toBeDisabled();
    expect(screen.getByTestId('period-label')).toBeDisabled();
    expect(screen.queryByText('Today')).toBeNull();
  });

  it('switches modes through its menu, which closes on a choice or outside', async () => {
    const { user, onViewModeChange } = renderNavigator({ viewMode: 'week' });
    const pill = screen.getByRole('button', { name: 'Week' });
    await user.click(pill);
    const menu = screen.getByRole('menu');
    expect(menu).toHaveAttribute('data-layout', 'row');
    expect(
      within(menu)
        .getAllByRole('menuitemradio')
        .map((item) => item.textContent),
    ).toEqual(['Day', 'Week', 'Month', 'Year']);
    expect(within(menu).getByRole('menuitemradio', { name: 'Week' })).toHaveAttribute(
      'aria-checked',
      'true',
    );
    await user.click(within(menu).getByRole('menuitemradio', { name: 'Month' }));
    expect(onViewModeChange).toHaveBeenCalledWith('month');
    expect(screen.queryByRole('menu')).toBeNull();

    await user.click(pill);
    await user.click(screen.getByText('outside'));
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it('lays six modes out as a grid of three columns', async () => {
    const { user } = renderNavigator({
      availableModes: ['day', 'week', 'month', 'quarter', 'year', 'custom'],
    });
    await user.click(screen.getByRole('button', { name: 'Day' }));
    const menu = screen.getByRole('menu');
    expect(menu).toHaveAttribute('data-layout', 'grid');
    expect(menu).toHaveClass('grid-cols-3');
  });

  it('hides the switcher, and shows the fullscreen button and extra content on request', async () => {
    const onFullscreen = vi.fn();
    const { user } = renderNavigator({
      hideViewModeSwitcher: true,
      onFullscreen,
      children: <span>extra</span>,
    });
    expect(screen.queryByRole('button', { name: 'Day' })).toBeNull();
    await user.click(screen.getByTitle('Fullscreen'));
    expect(onFullscreen).toHaveBeenCalled();
    expect(screen.getByText('extra')).toBeInTheDocument();
  });
});
