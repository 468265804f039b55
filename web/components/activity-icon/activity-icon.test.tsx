import { render, screen } from '@testing-library/react';
import { beforeAll, describe, expect, it, vi } from 'vitest';

import { ActivityIcon, type ActivityIconView } from './activity-icon';
import { loadGlyphSet } from './icon-loader';

const GERMANY = '\u{1F1E9}\u{1F1EA}';
const RAINBOW = '\u{1F3F3}\u{FE0F}\u{200D}\u{1F308}';
const RED_HEART = '\u{2764}\u{FE0F}';

function draw(icon: string | null, view: ActivityIconView = 'list', color?: string | null) {
  const { container } = render(<ActivityIcon icon={icon} view={view} color={color} size={20} />);
  const element = container.querySelector('[data-slot="activity-icon"]');
  return { container, element, kind: element?.getAttribute('data-kind') ?? null };
}

describe('glyphs on demand', () => {
  // A fresh loader per case: what one case fetched must not count as loaded in the next.
  const freshModules = async () => {
    vi.resetModules();
    const icon = await import('./activity-icon');
    const loader = await import('./icon-loader');
    return { ...icon, ...loader };
  };

  it('holds the glyph’s place while its set loads, then draws it', async () => {
    const fresh = await freshModules();
    const { container } = render(
      <>
        <fresh.ActivityIcon icon="icon:campfire" size={20} />
        <span>Reading</span>
      </>,
    );
    // Everything but the glyph is there at once.
    expect(screen.getByText('Reading')).toBeInTheDocument();
    const placeholder = container.querySelector('[data-slot="activity-icon"]');
    expect(placeholder).toHaveAttribute('data-kind', 'loading');
    expect(placeholder).toHaveStyle({ width: '20px', height: '20px' });
    expect(
      await screen.findByText((_, element) => element?.getAttribute('data-kind') === 'glyph'),
    ).toBeInTheDocument();
  });

  it('fetches only the sets of the icons shown', async () => {
    const fresh = await freshModules();
    render(<fresh.ActivityIcon icon="icon:campfire" size={20} />);
    await vi.waitFor(() => expect(fresh.glyphFor('campfire')).toBeTypeOf('function'));
    expect(fresh.glyphFor('running')).toBeUndefined();
    // Keys no set has draw as before, without waiting for anything.
    expect(fresh.glyphFor('nosuchkey')).toBeNull();
    expect(fresh.glyphFor('constructor')).toBeNull();
  });

  it('shares one fetch between icons of the same set', async () => {
    const fresh = await freshModules();
    const first = fresh.loadGlyphSet('md');
    expect(fresh.loadGlyphSet('md')).toBe(first);
    await first;
    expect(fresh.glyphFor('pets')).toBeTypeOf('function');
  });
});

describe('ActivityIcon', () => {
  beforeAll(() => Promise.all([loadGlyphSet('fa6')]));

  it.each<[string | null, ActivityIconView, string | null, string | null]>([
    // value, view, kind drawn, text shown
    ['icon:running', 'list', 'glyph', null],
    ['icon:mapmarker', 'tree', 'glyph', null],
    ['running', 'list', 'text', 'running'],
    ['icon:nosuchkey', 'list', 'text', 'icon:nosuchkey'],
    ['icon:nosuchkey', 'compact', 'fallback', null],
    [GERMANY, 'list', 'flag', null],
    [GERMANY, 'compact', 'flag', null],
    ['\u{1F1E9}', 'list', 'text', '\u{1F1E9}'],
    [RAINBOW, 'list', 'text', RAINBOW],
    [RAINBOW, 'compact', 'text', RAINBOW],
    ['\u{1F3F4}', 'tile', 'text', '\u{1F3F4}'],
    // a flag the bundle carries no image for reads as its letters
    ['\u{1F1E6}\u{1F1F6}', 'list', 'text', '\u{1F1E6}\u{1F1F6}'],
    ['\u{1F600}', 'compact', 'text', '\u{1F600}'],
    [RED_HEART, 'compact', 'text', RED_HEART],
    ['icon:running', 'compact', 'glyph', null],
    ['plain words', 'compact', 'fallback', null],
    ['\u{1F600}\u{1F603}\u{1F604}', 'list', 'text', '\u{1F600}\u{1F603}\u{1F604}'],
    ['\uD83D', 'list', 'text', '\uD83D'],
    ['\uDE00\uD83D', 'tile', 'text', '\uDE00\uD83D'],
    ['   ', 'tree', 'fallback', null],
    ['', 'picker', 'fallback', null],
    [null, 'timeline', 'fallback', null],
    [null, 'list', null, null],
    ['  ', 'list', null, null],
  ])('draws %j in %s view as %s', (icon, view, kind, text) => {
    const drawn = draw(icon, view);
    expect(drawn.kind).toBe(kind);
    if (text !== null) expect(drawn.element?.textContent).toBe(text);
  });

  it('draws the flag image from the bundled stylesheet classes', () => {
    const { element } = draw(GERMANY);
    expect(element).toHaveClass('fi', 'fi-de');
    expect(element).toHaveAttribute('aria-label', GERMANY);
  });

  it.each<[ActivityIconView, string | null, string | null]>([
    ['list', '#ff0000', '#ff0000'],
    ['list', null, 'currentColor'],
    ['picker', null, '#374151'],
    ['timeline', null, '#374151'],
    ['compact', null, '#6b7280'],
    ['picker', '#10b981', '#10b981'],
  ])('tints a glyph in %s view with colour %s as %s', (view, color, expected) => {
    const { element } = draw('icon:coffee', view, color);
    expect(element?.getAttribute('color')).toBe(expected);
  });

  it('draws emoji at three quarters of the size on tiles', () => {
    const { element } = draw('\u{1F600}', 'tile');
    expect(element).toHaveStyle({ fontSize: '15px' });
  });

  it('fills the statistics fallback with the item colours', () => {
    const single = render(
      <ActivityIcon icon={null} view="statistics" fallbackColors={['#ef4444']} />,
    );
    expect(single.container.querySelector('[data-kind="fallback"]')).toHaveStyle({
      background: '#ef4444',
    });
    const several = render(
      <ActivityIcon icon={null} view="statistics" fallbackColors={['#ef4444', '#3b82f6']} />,
    );
    const style = several.container.querySelector('[data-kind="fallback"]')?.getAttribute('style');
    expect(style).toContain('linear-gradient(135deg');
  });
});
