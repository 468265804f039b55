import { Search, X } from 'lucide-react';
import { useState, type ReactNode } from 'react';

import { ACTIVITY_COLORS, ActivityIcon, ICON_PREFIX, iconKeyOf } from '@/components/activity-icon';
// Every glyph, straight from its module: the icon module's index leaves the registry out so
// that screens showing a few icons never load them all.
import { ICON_REGISTRY } from '@/components/activity-icon/icon-registry';
import { Button } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '@/components/ui/dialog';
import { Input } from '@/components/ui/input';

import { EMOJI_CATEGORIES } from './emoji-catalogue';
import { ICON_CATEGORIES } from './icon-categories';
import {
  EMOJI_RESULT_LIMIT,
  ICON_RESULT_LIMIT,
  emojiKeywordsOf,
  iconKeywordsOf,
  searchEmojis,
  searchIcons,
  searchQuery,
} from './icon-search';

export interface IconPickerProps {
  /** The activity's current icon value. */
  value: string | null | undefined;
  /** The current icon colour; the first palette colour when not given. */
  color?: string | null;
  /** Receives the chosen value: an emoji, or "icon:" followed by a key. */
  onSelect: (value: string) => void;
  onClose: () => void;
  /** Shows the colour row; called at once on every swatch click. */
  onColorChange?: (color: string) => void;
  /** Keeps the dialog open after a choice. */
  keepOpen?: boolean;
}

type Tab = 'emoji' | 'icons';

const FIRST_CATEGORY: Record<Tab, string> = {
  emoji: EMOJI_CATEGORIES[0]?.name ?? '',
  icons: ICON_CATEGORIES[0]?.name ?? '',
};

const tileClasses =
  'flex h-11 cursor-pointer items-center justify-center rounded-lg transition-colors outline-none hover:bg-muted focus-visible:ring-[3px] focus-visible:ring-ring/45';

/** The dialog for choosing an activity's glyph or emoji. */
export default function IconPicker({
  value,
  color,
  onSelect,
  onClose,
  onColorChange,
  keepOpen = false,
}: IconPickerProps) {
  const startKey = iconKeyOf(value);
  const [tab, setTab] = useState<Tab>(startKey !== null ? 'icons' : 'emoji');
  const [category, setCategory] = useState(FIRST_CATEGORY[tab]);
  const [selectedKey, setSelectedKey] = useState<string | null>(startKey);
  const [text, setText] = useState('');
  const [iconColor, setIconColor] = useState(color || (ACTIVITY_COLORS[0] as string));

  const searching = text.trim() !== '';
  const query = searchQuery(text);

  const switchTab = (next: Tab) => {
    setTab(next);
    setCategory(FIRST_CATEGORY[next]);
    setText('');
  };

  const choose = (chosen: string) => {
    onSelect(chosen);
    if (!keepOpen) onClose();
  };

  const chooseColor = (next: string) => {
    setIconColor(next);
    onColorChange?.(next);
  };

  const renderEmoji = (emoji: string) => {
    const label = emojiKeywordsOf(emoji) ?? emoji;
    return (
      <button
        key={emoji}
        type="button"
        title={label}
        aria-label={emoji}
        className={tileClasses}
        onClick={() => choose(emoji)}
      >
        <ActivityIcon icon={emoji} size={24} view="list" />
      </button>
    );
  };

  const renderGlyph = (key: string) => {
    const Glyph = ICON_REGISTRY[key];
    if (!Glyph) return null;
    const selected = key === selectedKey;
    return (
      <button
        key={key}
        type="button"
        title={iconKeywordsOf(key) ?? key}
        aria-label={key}
        aria-pressed={selected}
        className={cn(tileClasses, selected && 'bg-primary/10 ring-2 ring-primary')}
        onClick={() => setSelectedKey(key)}
      >
        <Glyph size={24} color={iconColor} aria-hidden="true" />
      </button>
    );
  };

  const iconExtras = (
    <>
      {onColorChange ? (
        <section className="flex flex-col gap-2" aria-label="Icon Color">
          <p className="text-sm font-medium">Icon Color</p>
          <div className="flex flex-wrap gap-1.5">
            {ACTIVITY_COLORS.map((swatch) => (
              <button
                key={swatch}
                type="button"
                title={swatch}
                aria-label={`Select icon color ${swatch}`}
                aria-pressed={swatch === iconColor}
                className={cn(
                  'size-6 cursor-pointer rounded-full outline-none focus-visible:ring-[3px] focus-visible:ring-ring/45',
                  swatch === iconColor &&
                    'ring-2 ring-foreground ring-offset-2 ring-offset-popover',
                )}
                style={{ background: swatch }}
                onClick={() => chooseColor(swatch)}
              />
            ))}
          </div>
        </section>
      ) : null}
      <footer className="flex items-center gap-3 border-t pt-3">
        {selectedKey !== null && ICON_REGISTRY[selectedKey] ? (
          <span className="flex items-center gap-2 text-sm">
            <ActivityIcon icon={`${ICON_PREFIX}${selectedKey}`} color={iconColor} size={24} />
            Selected
          </span>
        ) : (
          <span className="text-sm text-muted-foreground">Select an icon above</span>
        )}
        <Button
          className="ml-auto"
          disabled={selectedKey === null || !ICON_REGISTRY[selectedKey]}
          onClick={() => selectedKey !== null && choose(`${ICON_PREFIX}${selectedKey}`)}
        >
          Save
        </Button>
      </footer>
    </>
  );

  const categories = tab === 'emoji' ? EMOJI_CATEGORIES : ICON_CATEGORIES;

  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent
        data-testid="icon-picker"
        className="flex h-[min(80dvh,600px)] max-h-[min(80dvh,600px)] flex-col gap-3 overflow-hidden sm:max-w-xl"
      >
        <DialogTitle>Select Icon or Emoji</DialogTitle>
        <DialogDescription className="sr-only">
          Choose an emoji, or a glyph and its colour, for the activity.
        </DialogDescription>

        <div className="grid grid-cols-2 gap-1 rounded-lg bg-muted p-1" role="tablist">
          {(['emoji', 'icons'] as const).map((name) => (
            <button
              key={name}
              type="button"
              role="tab"
              aria-selected={tab === name}
              className={cn(
                'h-8 cursor-pointer rounded-md text-sm font-medium text-muted-foreground transition-colors',
                tab === name && 'bg-card text-foreground shadow-sm',
              )}
              onClick={() => switchTab(name)}
            >
              {name === 'emoji' ? 'Emojis' : 'Icons'}
            </button>
          ))}
        </div>

        <div className="relative">
          <Search
            className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground"
            aria-hidden="true"
          />
          <Input
            value={text}
            onChange={(event) => setText(event.target.value)}
            placeholder="Search icons and emojis..."
            aria-label="Search icons and emojis"
            className="pr-9 pl-9"
          />
          {text !== '' ? (
            <button
              type="button"
              aria-label="Clear search"
              className="absolute top-1/2 right-2 inline-flex size-6 -translate-y-1/2 cursor-pointer items-center justify-center rounded-md text-muted-foreground hover:bg-muted"
              onClick={() => setText('')}
            >
              <X className="size-4" aria-hidden="true" />
            </button>
          ) : null}
        </div>

        <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto pr-1">
          {searching ? (
            <SearchResults
              query={query}
              renderEmoji={renderEmoji}
              renderGlyph={renderGlyph}
              extras={selectedKey !== null ? iconExtras : null}
            />
          ) : (
            <>
              <div className="flex flex-wrap gap-1" aria-label="Categories">
                {categories.map(({ name }) => (
                  <button
                    key={name}
                    type="button"
                    aria-pressed={name === category}
                    className={cn(
                      'h-7 cursor-pointer rounded-full px-2.5 text-xs font-medium text-muted-foreground transition-colors hover:bg-muted',
                      name === category && 'bg-primary text-primary-foreground hover:bg-primary',
                    )}
                    onClick={() => setCategory(name)}
                  >
                    {name}
                  </button>
                ))}
              </div>
              {tab === 'emoji' ? (
                <div className="grid grid-cols-6 gap-1 sm:grid-cols-8" data-testid="emoji-grid">
                  {EMOJI_CATEGORIES.find(({ name }) => name === category)?.emojis.map(renderEmoji)}
                </div>
              ) : (
                <>
                  <div className="grid grid-cols-5 gap-1 sm:grid-cols-6" data-testid="icon-grid">
                    {ICON_CATEGORIES.find(({ name }) => name === category)?.icons.map(renderGlyph)}
                  </div>
                  {iconExtras}
                </>
              )}
            </>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}

function SearchResults({
  query,
  renderEmoji,
  renderGlyph,
  extras,
}: {
  query: string;
  renderEmoji: (emoji: string) => ReactNode;
  renderGlyph: (key: string) => ReactNode;
  extras: ReactNode;
}) {
  const icons = searchIcons(query);
  const emojis = searchEmojis(query);
  if (icons.length === 0 && emojis.length === 0) {
    return (
      <p className="py-8 text-center text-sm text-muted-foreground">
        No results found for &quot;{query}&quot;
      </p>
    );
  }
  return (
    <>
      {icons.length > 0 ? (
        <section className="flex flex-col gap-2" aria-label="Icons">
          <h3 className="text-xs font-semibold tracking-wide text-muted-foreground uppercase">
            Icons
          </h3>
          <div className="grid grid-cols-5 gap-1 sm:grid-cols-6" data-testid="icon-results">
            {icons.slice(0, ICON_RESULT_LIMIT).map(renderGlyph)}
          </div>
          {icons.length > ICON_RESULT_LIMIT ? (
            <p className="text-xs text-muted-foreground">
              +{icons.length - ICON_RESULT_LIMIT} more icons
            </p>
          ) : null}
        </section>
      ) : null}
      {emojis.length > 0 ? (
        <section className="flex flex-col gap-2" aria-label="Emojis">
          <h3 className="text-xs font-semibold tracking-wide text-muted-foreground uppercase">
            Emojis
          </h3>
          <div className="grid grid-cols-6 gap-1 sm:grid-cols-8" data-testid="emoji-results">
            {emojis.slice(0, EMOJI_RESULT_LIMIT).map(renderEmoji)}
          </div>
          {emojis.length > EMOJI_RESULT_LIMIT ? (
            <p className="text-xs text-muted-foreground">
              +{emojis.length - EMOJI_RESULT_LIMIT} more emojis
            </p>
          ) : null}
        </section>
      ) : null}
      {extras}
    </>
  );
}
