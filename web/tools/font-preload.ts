import type { Plugin } from 'vite';

/**
 * Asks for the text face in the document's head, beside the entry script. Left to the style
 * sheet, the font is only requested once the first render has text to lay out in it, and lands
 * while the first answers are being drawn: every line on the page is then laid out again.
 * `faces` match the emitted files' names; only faces the first screen shows belong here, since
 * a preloaded font that goes unused is a wasted download.
 */
export function fontPreload(faces: readonly RegExp[]): Plugin {
  return {
    name: 'velmora-font-preload',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, context) {
        const files = Object.keys(context.bundle ?? {}).filter((file) =>
          faces.some((face) => face.test(file)),
        );
        return files.map((file) => ({
          tag: 'link',
          attrs: {
            rel: 'preload',
            href: `/${file}`,
            as: 'font',
            type: 'font/woff2',
            // Fonts are fetched in CORS mode; a preload without it is not reused.
            crossorigin: '',
          },
          injectTo: 'head' as const,
        }));
      },
    },
  };
}
