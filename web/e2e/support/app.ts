import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, type Browser } from './browser';
import { startStaticServer, type StaticServer } from './static-server';

export const webRoot = fileURLToPath(new URL('../..', import.meta.url));
export const exportDir = join(webRoot, 'out');
export const resultsDir = join(webRoot, 'test-results');

export interface RunningApp {
  baseUrl: string;
  browser: Browser;
  stop(): Promise<void>;
}

/** Serves the static export and opens a fresh browser on it. */
export async function startApp(): Promise<RunningApp> {
  if (!existsSync(join(exportDir, 'index.html'))) {
    throw new Error(`No static export in ${exportDir}; run "npm run build" first.`);
  }
  const server: StaticServer = await startStaticServer(exportDir);
  let browser: Browser;
  try {
    browser = await launchBrowser();
  } catch (error) {
    await server.close();
    throw error;
  }
  return {
    baseUrl: server.url,
    browser,
    async stop() {
      await browser.close();
      await server.close();
    },
  };
}
