import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, relative, resolve, sep } from 'node:path';

const MIME_TYPES: Record<string, string> = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
  '.txt': 'text/plain',
  '.png': 'image/png',
  '.ico': 'image/vnd.microsoft.icon',
  '.woff2': 'font/woff2',
};

export interface StaticServer {
  url: string;
  close(): Promise<void>;
}

/**
 * Candidate files for a request path, in the desktop host's lookup order: the path itself,
 * then with ".html", then with "/index.html"; the caller falls back to "index.html".
 */
export function lookupCandidates(requestPath: string): string[] {
  let decoded: string;
  try {
    decoded = decodeURIComponent(requestPath);
  } catch {
    return [];
  }
  const path = decoded.replace(/^\//, '');
  if (path === '') return ['index.html'];
  return [path, `${path}.html`, `${path}/index.html`];
}

async function readInside(root: string, file: string): Promise<Buffer | undefined> {
  const full = resolve(root, file);
  const inside = relative(root, full);
  // NUL bytes and ".." segments must never reach outside the export folder.
  if (file.includes('\0') || inside.startsWith('..') || inside.startsWith(sep)) return undefined;
  try {
    return await readFile(full);
  } catch {
    return undefined; // missing, or a folder
  }
}

/** Serves a static export the way the desktop host serves its bundle. */
export async function startStaticServer(root: string): Promise<StaticServer> {
  const server = createServer((request, response) => {
    const { pathname } = new URL(request.url ?? '/', 'http://localhost');
    void (async () => {
      for (const file of [...lookupCandidates(pathname), 'index.html']) {
        const body = await readInside(root, file);
        if (!body) continue;
        const type = MIME_TYPES[extname(file)] ?? 'application/octet-stream';
        response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
        response.end(body);
        return;
      }
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end(`not found: ${pathname}`);
    })().catch((error: unknown) => {
      response.writeHead(500, { 'Content-Type': 'text/plain' });
      response.end(String(error));
    });
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}
