/**
 * The real local service for the browser suites: a `velmora-server` on a free port with a
 * throw-away data folder, serving a test export of the client from its web root, so the page
 * and the API share one origin exactly as in the public web-site mode.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const webRoot = fileURLToPath(new URL('../..', import.meta.url));
const repoRoot = resolve(webRoot, '..');

// The same build folder as the repository's test runner: BUILD_DIR, else build/.
export const serverBinary =
  process.env.VELMORA_SERVER_BINARY ??
  join(resolve(repoRoot, process.env.BUILD_DIR ?? 'build'), 'server/velmora-server');

const START_TIMEOUT_MS = 15_000;

export interface RunningService {
  origin: string;
  /** Where the service writes its mail, one file per message. */
  outboxDir: string;
  stop(): Promise<void>;
}

function run(command: string, args: string[], env: NodeJS.ProcessEnv, cwd: string): Promise<void> {
  return new Promise((done, fail) => {
    const child = spawn(command, args, { cwd, env, stdio: ['ignore', 'ignore', 'pipe'] });
    let errors = '';
    child.stderr.on('data', (chunk: Buffer) => (errors += chunk.toString()));
    child.on('error', fail);
    child.on('exit', (code) =>
      code === 0
        ? done()
        : fail(new Error(`${command} ${args.join(' ')} failed (${code}):\n${errors}`)),
    );
  });
}

function listen(child: ChildProcess): Promise<string> {
  return new Promise((done, fail) => {
    let output = '';
    const timer = setTimeout(() => {
      fail(new Error(`velmora-server did not start within ${START_TIMEOUT_MS} ms:\n${output}`));
    }, START_TIMEOUT_MS);
    const read = (chunk: Buffer) => {
      output += chunk.toString();
      const match = /listening on (http:\/\/\S+)/.exec(output);
      if (match?.[1]) {
        clearTimeout(timer);
        done(match[1].replace(/\/+$/, ''));
      }
    };
    child.stdout?.on('data', read);
    child.stderr?.on('data', read);
    child.on('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`velmora-server exited (${code}) before listening:\n${output}`));
    });
  });
}

/**
 * Starts the service, then builds the client into its web root with the API base pointing at
 * it, and the kit gallery under /preview/. The service reads web-root files per request, so it
 * may start on an empty folder.
 */
export async function startService(): Promise<RunningService> {
  if (!existsSync(serverBinary)) {
    throw new Error(
      `${serverBinary} does not exist; build it with "make build" ` +
        '(or cmake --build build --target velmora-server).',
    );
  }
  const dataDir = await mkdtemp(join(tmpdir(), 'velmora-e2e-data-'));
  const siteDir = await mkdtemp(join(tmpdir(), 'velmora-e2e-site-'));
  const child = spawn(
    serverBinary,
    [
      '--port',
      '0',
      '--data-dir',
      dataDir,
      '--web-root',
      siteDir,
      '--password-cost',
      'minimum',
      // Google and Apple sign-in against the service's own stand-in providers.
      '--dev-identity',
    ],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  const cleanup = async () => {
    if (child.exitCode === null) {
      const exited = new Promise((done) => child.once('exit', done));
      child.kill('SIGTERM');
      await exited;
    }
    await rm(dataDir, { recursive: true, force: true });
    await rm(siteDir, { recursive: true, force: true });
  };
  try {
    const origin = await listen(child);
    const vite = join(webRoot, 'node_modules/vite/bin/vite.js');
    // NOTE: the test runner sets NODE_ENV=test, which would give the export React's development
    // build; the suite must test what ships.
    const env = { ...process.env, NODE_ENV: 'production', VITE_API_BASE_URL: `${origin}/api/` };
    await run(
      process.execPath,
      [vite, 'build', '--outDir', siteDir, '--emptyOutDir', '--logLevel', 'error'],
      env,
      webRoot,
    );
    // The kit gallery, for screenshots of what no screen shows yet; after the app's build,
    // which empties the folder.
    await run(
      process.execPath,
      [vite, 'build', '--config', 'vite.preview.config.ts', '--logLevel', 'error'],
      { ...env, PREVIEW_OUT_DIR: join(siteDir, 'preview') },
      webRoot,
    );
    return { origin, outboxDir: join(dataDir, 'outbox'), stop: cleanup };
  } catch (error) {
    await cleanup();
    throw error;
  }
}
