import { rm } from 'node:fs/promises';

import type { TestProject } from 'vitest/node';

import { REPORT_FILE } from './accessibility';
import { startService } from './service';

declare module 'vitest' {
  export interface ProvidedContext {
    /** Origin of the service that serves the page and the API. */
    appOrigin: string;
    /** The service's mail outbox folder (see `mail.ts`). */
    outboxDir: string;
  }
}

/** One service and one test export for the whole browser suite. */
export default async function setup(project: TestProject) {
  await rm(REPORT_FILE, { force: true });
  const service = await startService();
  project.provide('appOrigin', service.origin);
  project.provide('outboxDir', service.outboxDir);
  return () => service.stop();
}
