import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';

import type { Plugin } from 'vite';

import { PAGE_PATHS } from '../app/route-paths';

export const NOT_FOUND_DOCUMENT = '404.html';

/** "/" -> "index.html", "/settings/areas" -> "settings/areas.html". */
export function documentFor(path: string): string {
  const trimmed = path.replace(/^\/+/, '');
  return trimmed === '' ? 'index.html' : `${trimmed}.html`;
}

/** Every document the export holds besides Vite's own "index.html". */
export function exportedDocuments(): string[] {
  const files = [...PAGE_PATHS.map(documentFor), NOT_FOUND_DOCUMENT];
  return files.filter((file) => file !== 'index.html');
}

// The same shell is served at nested paths ("settings/areas.html"), where a relative asset URL
// would resolve under "/settings/" and miss.
function relativeUrls(html: string): string[] {
  const urls = [...html.matchAll(/\s(?:src|href)="([^"]*)"/g)].map((match) => match[1] ?? '');
  return urls.filter((url) => !/^(\/|[a-z][a-z0-9+.-]*:|#)/i.test(url));
}

/**
 * Writes a copy of the built app shell for every route, so each route has a document of its
 * own in the bundle; the client router takes over once the shell has loaded.
 */
export function staticExport(): Plugin {
  let outDir = '';
  return {
    name: 'velmora-static-export',
    apply: 'build',
    configResolved(config) {
      outDir = resolve(config.root, config.build.outDir);
    },
    async writeBundle() {
      const shell = await readFile(join(outDir, 'index.html'), 'utf8');
      const relative = relativeUrls(shell);
      if (relative.length > 0) {
        throw new Error(
          `index.html refers to ${relative.join(', ')} by a relative URL; ` +
            'set the build base to "/" so nested route documents find their assets.',
        );
      }
      await Promise.all(
        exportedDocuments().map(async (file) => {
          const target = join(outDir, file);
          await mkdir(dirname(target), { recursive: true });
          await writeFile(target, shell);
        }),
      );
    },
  };
}
