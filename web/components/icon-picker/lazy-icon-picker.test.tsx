import { render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';

import { IconPicker } from './index';

// The module graph of the catalogue is large; on a busy machine its first transform is slow.
const LOAD_TIMEOUT_MS = 20_000;

it(
  'fetches the picker on first use and then shows it',
  { timeout: LOAD_TIMEOUT_MS + 5_000 },
  async () => {
    render(<IconPicker value="icon:running" onSelect={vi.fn()} onClose={vi.fn()} />);
    expect(
      await screen.findByRole(
        'dialog',
        { name: 'Select Icon or Emoji' },
        { timeout: LOAD_TIMEOUT_MS },
      ),
    ).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'running' })).toHaveAttribute('aria-pressed', 'true');
  },
);
