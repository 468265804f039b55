import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeAll, describe, expect, it, vi } from 'vitest';

import { ActivityPicker, pickerOptions, type PickerActivity } from './activity-picker';

beforeAll(() => {
  // jsdom lacks the layout APIs the floating list and the command list call.
  globalThis.ResizeObserver ??= class {
    observe = vi.fn();
    unobserve = vi.fn();
    disconnect = vi.fn();
  };
  Element.prototype.scrollIntoView ??= vi.fn();
});

const activity = (id: number, name: string, extra: Partial<PickerActivity> = {}) => ({
  id,
  name,
  icon: null,
  icon_color: null,
  ...extra,
});

const ACTIVITIES: PickerActivity[] = [
  activity(1, 'Éclair'),
  activity(2, 'Banana', { icon: 'icon:running', icon_color: '#ef4444' }),
  activity(3, 'apple', { icon: '🍎' }),
  activity(4, 'Sleep', { trackable: false }),
  activity(5, 'Reading', { trackable: undefined }),
];

describe('pickerOptions', () => {
  it.each([
    [{}, ['apple', 'Banana', 'Éclair', 'Reading', 'Sleep']],
    [{ trackableOnly: true }, ['apple', 'Banana', 'Éclair', 'Reading']],
    [{ excludeId: 2 }, ['apple', 'Éclair', 'Reading', 'Sleep']],
    [{ excludeIds: [1, 3], excludeId: null }, ['Banana', 'Reading', 'Sleep']],
  ])('with %j offers %j', (options, names) => {
    expect(pickerOptions(ACTIVITIES, options).map((option) => option.name)).toEqual(names);
  });
});

function renderPicker(props: Partial<Parameters<typeof ActivityPicker>[0]> = {}) {
  const onChange = vi.fn();
  render(<ActivityPicker activities={ACTIVITIES} value={null} onChange={onChange} {...props} />);
  return { user: userEvent.setup(), onChange };
}

describe('ActivityPicker', () => {
  it.each([
    [null, 'Select activity...'],
    [2, 'Banana'],
    [99, 'None'],
  ])('with value %s shows %j on its trigger', (value, text) => {
    renderPicker({ value });
    expect(screen.getByRole('combobox')).toHaveTextContent(text);
  });

  it('lists None and the options in name order, and reports a choice', async () => {
    const { user, onChange } = renderPicker({ trackableOnly: true });
    await user.click(screen.getByRole('combobox'));
    expect(screen.getByPlaceholderText('Search activities...')).toBeInTheDocument();
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual([
      'None',
      'apple',
      'Banana',
      'Éclair',
      'Reading',
    ]);
    await user.click(screen.getByRole('option', { name: 'Banana' }));
    expect(onChange).toHaveBeenCalledWith(2);
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('reports null for None', async () => {
    const { user, onChange } = renderPicker({ value: 2 });
    await user.click(screen.getByRole('combobox'));
    await user.click(screen.getByRole('option', { name: 'None' }));
    expect(onChange).toHaveBeenCalledWith(null);
  });

  it('filters by name and shows the empty text when nothing matches', async () => {
    const { user } = renderPicker({ showNoneOption: false, emptyText: 'Nothing here.' });
    await user.click(screen.getByRole('combobox'));
    await user.type(screen.getByPlaceholderText('Search activities...'), 'ban');
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['Banana']);
    await user.type(screen.getByPlaceholderText('Search activities...'), 'zzz');
    expect(screen.getByText('Nothing here.')).toBeInTheDocument();
  });

  it('draws icons in picker style, with a muted clock for none', async () => {
    const { user } = renderPicker({ value: 2, showIcons: true });
    const trigger = screen.getByRole('combobox');
    // Glyph sets are fetched on demand, so the glyph lands a moment after the name.
    await waitFor(() =>
      expect(trigger.querySelector('[data-kind="glyph"]')).toHaveAttribute('color', '#ef4444'),
    );
    await user.click(trigger);
    const eclair = screen.getByRole('option', { name: 'Éclair' });
    expect(eclair.querySelector('[data-kind="fallback"]')).not.toBeNull();
    const apple = screen.getByRole('option', { name: /apple/ });
    expect(apple.querySelector('[data-kind="text"]')).toHaveTextContent('🍎');
  });

  it('marks the chosen item with a visible check, others with hidden ones', async () => {
    const { user } = renderPicker({ value: 3 });
    await user.click(screen.getByRole('combobox'));
    const visible = screen
      .getAllByRole('option')
      .filter((option) => option.querySelector('svg.opacity-100'))
      .map((option) => option.textContent);
    expect(visible).toEqual(['apple']);
  });
});
