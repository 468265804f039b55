import { EMOJI_KEYWORDS } from './emoji-catalogue';
import { ICON_CATEGORIES } from './icon-categories';
import { ICON_KEYWORDS } from './icon-keywords';

export const ICON_RESULT_LIMIT = 18;
export const EMOJI_RESULT_LIMIT = 24;

const EMOJI_KEYWORD_TEXT = new Map(EMOJI_KEYWORDS);

/** The search text as matched: lower-cased, but blanks around it still count. */
export function searchQuery(text: string): string {
  return text.toLowerCase();
}

/**
 * Icon keys whose name or keyword text contains the query, in category order, each key once
 * (at its first category).
 */
export function searchIcons(query: string): string[] {
  const found = new Set<string>();
  for (const category of ICON_CATEGORIES) {
    for (const key of category.icons) {
      if (found.has(key)) continue;
      if (key.includes(query) || iconKeywordsOf(key)?.toLowerCase().includes(query)) {
        found.add(key);
      }
    }
  }
  return [...found];
}

/** Emoji whose keyword text (or the emoji itself) contains the query, in keyword-row order. */
export function searchEmojis(query: string): string[] {
  return EMOJI_KEYWORDS.filter(
    ([emoji, keywords]) => keywords.toLowerCase().includes(query) || emoji.includes(query),
  ).map(([emoji]) => emoji);
}

export function iconKeywordsOf(key: string): string | undefined {
  return Object.hasOwn(ICON_KEYWORDS, key) ? ICON_KEYWORDS[key] : undefined;
}

export function emojiKeywordsOf(emoji: string): string | undefined {
  return EMOJI_KEYWORD_TEXT.get(emoji);
}
