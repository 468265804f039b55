import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import IconPicker, { type IconPickerProps } from './icon-picker';
import { searchIcons } from './icon-search';

function open(props: Partial<IconPickerProps> = {}) {
  const handlers = { onSelect: vi.fn(), onClose: vi.fn() };
  render(<IconPicker value={null} {...handlers} {...props} />);
  return { user: userEvent.setup(), ...handlers };
}

const tab = (name: string) => screen.getByRole('tab', { name });
const category = (name: string) =>
  within(screen.getByLabelText('Categories')).getByRole('button', { name });
const search = () => screen.getByPlaceholderText('Search icons and emojis...');

describe('IconPicker', () => {
  it('opens on the emoji tab at Smileys and chooses an emoji at once', async () => {
    const { user, onSelect, onClose } = open({ value: '🚀' });
    expect(screen.getByRole('dialog', { name: 'Select Icon or Emoji' })).toBeInTheDocument();
    expect(tab('Emojis')).toHaveAttribute('aria-selected', 'true');
    expect(category('Smileys')).toHaveAttribute('aria-pressed', 'true');
    await user.click(screen.getByRole('button', { name: '😀' }));
    expect(onSelect).toHaveBeenCalledWith('😀');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('stays open after a choice when asked to', async () => {
    const { user, onSelect, onClose } = open({ keepOpen: true });
    await user.click(screen.getByRole('button', { name: '😃' }));
    expect(onSelect).toHaveBeenCalledWith('😃');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('shows flags as images and special flags as text', async () => {
    const { user } = open();
    await user.click(category('Flags'));
    const germany = screen.getByRole('button', { name: '🇩🇪' });
    expect(germany.querySelector('.fi-de')).not.toBeNull();
    const rainbow = screen.getByRole('button', { name: '🏳️‍🌈' });
    expect(rainbow.querySelector('[data-kind="text"]')).not.toBeNull();
  });

  it('reopens on a glyph with its key selected in every category that holds it', async () => {
    const { user } = open({ value: 'icon:check' });
    expect(tab('Icons')).toHaveAttribute('aria-selected', 'true');
    expect(category('Sports')).toHaveAttribute('aria-pressed', 'true');
    expect(screen.getByText('Selected')).toBeInTheDocument();
    for (const name of ['Shopping', 'Achievement']) {
      await user.click(category(name));
      expect(screen.getByRole('button', { name: 'check' })).toHaveAttribute('aria-pressed', 'true');
    }
  });

  it('saves a glyph only once one is selected', async () => {
    const { user, onSelect, onClose } = open();
    await user.click(tab('Icons'));
    expect(screen.getByText('Select an icon above')).toBeInTheDocument();
    const save = screen.getByRole('button', { name: 'Save' });
    expect(save).toBeDisabled();
    await user.click(screen.getByRole('button', { name: 'swimming' }));
    expect(onSelect).not.toHaveBeenCalled();
    await user.click(save);
    expect(onSelect).toHaveBeenCalledWith('icon:swimming');
    expect(onClose).toHaveBeenCalled();
  });

  it('reports a colour at once and rings it; no colour row without a callback', async () => {
    const onColorChange = vi.fn();
    const { user } = open({ value: 'icon:coffee', color: '#ef4444', onColorChange });
    expect(screen.getByText('Icon Color')).toBeInTheDocument();
    expect(screen.getAllByRole('button', { name: /^Select icon color / })).toHaveLength(30);
    expect(screen.getByRole('button', { name: 'Select icon color #ef4444' })).toHaveAttribute(
      'aria-pressed',
      'true',
    );
    await user.click(screen.getByRole('button', { name: 'Select icon color #10b981' }));
    expect(onColorChange).toHaveBeenCalledWith('#10b981');
    expect(screen.getByRole('button', { name: 'running' }).querySelector('svg')).toHaveAttribute(
      'color',
      '#10b981',
    );
  });

  it('has no colour row without a colour callback', () => {
    open({ value: 'icon:coffee' });
    expect(screen.queryByText('Icon Color')).toBeNull();
  });

  it('switching tabs clears the search and picks the first category', async () => {
    const { user } = open();
    await user.type(search(), 'cof');
    await user.click(tab('Icons'));
    expect(search()).toHaveValue('');
    expect(category('Sports')).toHaveAttribute('aria-pressed', 'true');
  });

  it('searches both tabs, capping glyphs at 18 with an overflow note', async () => {
    expect(searchIcons('wa')).toHaveLength(20);
    const { user } = open();
    await user.type(search(), 'WA');
    const icons = within(screen.getByTestId('icon-results'));
    expect(icons.getAllByRole('button')).toHaveLength(18);
    expect(screen.getByText('+2 more icons')).toBeInTheDocument();
    expect(screen.queryByLabelText('Categories')).toBeNull();
    // Nothing selected yet, so neither the colour row nor the footer shows.
    expect(screen.queryByRole('button', { name: 'Save' })).toBeNull();
    await user.click(icons.getByRole('button', { name: 'walk' }));
    expect(screen.getByRole('button', { name: 'Save' })).toBeEnabled();
  });

  it('caps emoji results at 24', async () => {
    const { user } = open();
    await user.type(search(), 'e');
    expect(within(screen.getByTestId('emoji-results')).getAllByRole('button')).toHaveLength(24);
    expect(screen.getByText(/^\+\d+ more emojis$/)).toBeInTheDocument();
  });

  it('says when nothing matches, and the clear button ends the search', async () => {
    const { user } = open();
    await user.type(search(), 'Qqxz');
    expect(screen.getByText('No results found for "qqxz"')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Clear search' }));
    expect(search()).toHaveValue('');
    expect(category('Smileys')).toBeInTheDocument();
  });
});
