// One glyph per stored icon key. Keys are saved in activity records as "icon:<key>", so a
// key, once shipped, must keep drawing the same glyph: never rename or remove one.
// The glyphs live in one module per react-icons set (glyphs-<set>.ts) so that a screen
// fetches only the sets its activities use; this module joins them for the icon picker, which
// offers them all.
import type { IconType } from 'react-icons';

import { GLYPHS as ai } from './glyphs-ai';
import { GLYPHS as bi } from './glyphs-bi';
import { GLYPHS as fa6 } from './glyphs-fa6';
import { GLYPHS as gi } from './glyphs-gi';
import { GLYPHS as md } from './glyphs-md';

// Pure, so that screens importing the icon module's other names never pull in every glyph.
export const ICON_REGISTRY: Readonly<Record<string, IconType>> = /* @__PURE__ */ Object.freeze({
  ...ai,
  ...bi,
  ...fa6,
  ...gi,
  ...md,
});
