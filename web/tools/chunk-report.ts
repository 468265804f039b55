import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

import type { Plugin } from 'vite';

interface ChunkSize {
  file: string;
  raw: number;
  gzip: number;
  brotli: number;
  imports: string[];
  /** Chunks of the screen's own folder that its page fetches at once (the lazy screen body). */
  screenParts: string[];
  route: string | null;
  entry: boolean;
}

const kib = (bytes: number) => (bytes / 1024).toFixed(1).padStart(8);

/**
 * Prints every script chunk's raw, gzip and brotli size after a production build, and what
 * each screen costs on first load (the entry, the page, the screen body the page fetches at
 * once from its own folder, and everything they import statically); writes the same to `<dir>/chunks.txt` and `<dir>/chunks.json`. Brotli at the
 * quality the desktop bundle uses, so the figures are the ones the host serves.
 */
export function chunkReport(dir: string): Plugin {
  return {
    name: 'velmora-chunk-report',
    apply: 'build',
    async writeBundle(_options, bundle) {
      const chunks = new Map<string, ChunkSize>();
      for (const output of Object.values(bundle)) {
        if (output.type !== 'chunk') continue;
        const bytes = Buffer.from(output.code);
        const route = output.facadeModuleId?.match(/\/app\/(?:(.+)\/)?page\.tsx$/);
        const folder = output.facadeModuleId?.replace(/page\.tsx$/, '');
        const screenParts = route
          ? output.dynamicImports.filter((file) => {
              const target = bundle[file];
              return (
                target?.type === 'chunk' &&
                !!folder &&
                !!target.facadeModuleId?.startsWith(folder) &&
                !target.facadeModuleId.slice(folder.length).includes('/')
              );
            })
          : [];
        chunks.set(output.fileName, {
          file: output.fileName,
          raw: bytes.length,
          gzip: gzipSync(bytes, { level: 9 }).length,
          brotli: brotliCompressSync(bytes, {
            params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
          }).length,
          imports: output.imports,
          screenParts,
          route: route ? `/${route[1] ?? ''}` : null,
          entry: output.isEntry,
        });
      }
      const closure = (start: string[]) => {
        const seen = new Set<string>();
        const stack = [...start];
        while (stack.length > 0) {
          const file = stack.pop() as string;
          if (seen.has(file) || !chunks.has(file)) continue;
          seen.add(file);
          stack.push(...(chunks.get(file)?.imports ?? []));
        }
        return [...seen];
      };
      const entries = [...chunks.values()].filter((chunk) => chunk.entry).map((c) => c.file);
      const sum = (files: string[], key: 'raw' | 'gzip' | 'brotli') =>
        files.reduce((total, file) => total + (chunks.get(file)?.[key] ?? 0), 0);

      const lines = [
        'chunk                                              raw KiB  gzip KiB  br KiB',
      ];
      const sorted = [...chunks.values()].sort((a, b) => b.brotli - a.brotli);
      for (const chunk of sorted) {
        lines.push(
          `${chunk.file.padEnd(48)} ${kib(chunk.raw)}  ${kib(chunk.gzip)} ${kib(chunk.brotli)}`,
        );
      }
      lines.push(
        '',
        'first load per screen (entry, page, its screen, their static imports)  br KiB',
      );
      const routes = sorted
        .filter((chunk) => chunk.route !== null)
        .map((chunk) => {
          const files = closure([...entries, chunk.file, ...chunk.screenParts]);
          return { route: chunk.route as string, files, brotli: sum(files, 'brotli') };
        })
        .sort((a, b) => a.route.localeCompare(b.route));
      for (const route of routes) {
        lines.push(
          `${route.route.padEnd(40)} ${String(route.files.length).padStart(3)} files ${kib(route.brotli)}`,
        );
      }
      const text = `${lines.join('\n')}\n`;
      await mkdir(dir, { recursive: true });
      await writeFile(join(dir, 'chunks.txt'), text);
      await writeFile(
        join(dir, 'chunks.json'),
        `${JSON.stringify({ chunks: sorted, routes }, null, 2)}\n`,
      );
      this.info?.(`chunk sizes written to ${dir}`);
      process.stdout.write(`\n${text}`);
    },
  };
}
