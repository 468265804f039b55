/**
 * The idle dialog's three choices against a real `velmora-server`: which service calls they
 * make and what tracked time is left. Each case tracks "Before" up to the running entry's start,
 * so that an entry touching the running one proves nothing outside the break moves.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';

import { apiClient } from '@/core/api-client';
import type { Activity, TimeEntry } from '@/core/records';
import type * as SettingsModule from '@/core/settings';
import { TokenStore } from '@/core/token-store';

import { applyIdleChoice, type IdleChoice, type IdleCorrectionApi } from './idle-plan';

const server = vi.hoisted(() => ({ base: '' }));

vi.mock('@/core/settings', async (importOriginal) => {
  const original = await importOriginal<typeof SettingsModule>();
  return {
    ...original,
    settings: {
      ...original.settings,
      get apiBaseUrl() {
        return server.base;
      },
    },
  };
});

const REPO_ROOT = join(dirname(fileURLToPath(import.meta.url)), '../../..');
const SERVER_BINARY =
  process.env.VELMORA_SERVER_BINARY ??
  join(resolve(REPO_ROOT, process.env.BUILD_DIR ?? 'build'), 'server/velmora-server');
const serverBuilt = existsSync(SERVER_BINARY);
if (!serverBuilt) console.warn(`Skipping the idle correction test: ${SERVER_BINARY} is not built.`);

const MIN = 60_000;

function startServer(dataDir: string): Promise<{ process: ChildProcess; base: string }> {
  return new Promise((resolve, reject) => {
    const child = spawn(
      SERVER_BINARY,
      ['--port', '0', '--data-dir', dataDir, '--password-cost', 'minimum'],
      { stdio: ['ignore', 'pipe', 'pipe'] },
    );
    let output = '';
    child.stdout.on('data', (chunk: Buffer) => {
      output += chunk.toString();
      const match = /listening on (http:\/\/\S+)/.exec(output);
      if (match?.[1]) resolve({ process: child, base: `${match[1].replace(/\/$/, '')}/api/` });
    });
    child.stderr.on('data', (chunk: Buffer) => (output += chunk.toString()));
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`velmora-server exited (${code}): ${output}`)));
  });
}

/** The api with every correction call written down as it is made. */
function recording(calls: string[]): IdleCorrectionApi {
  return {
    splitEntry: (id, at, activityId, day) => {
      calls.push(`split ${at}`);
      return apiClient.splitEntry(id, at, activityId, day);
    },
    deleteTimeEntry: (id) => {
      calls.push('delete');
      return apiClient.deleteTimeEntry(id);
    },
  };
}

type Kept = [name: string, startMinutes: number, endMinutes: number | 'running'];

interface ChoiceCase {
  choice: IdleChoice;
  /** Minutes after the running entry's start. */
  awayFrom: number;
  awayUntil: number;
  calls: string[];
  kept: Kept[];
}

// The running "Work" entry began 60 minutes ago, right where "Before" ended.
const CASES: ChoiceCase[] = [
  {
    choice: 'keep',
    awayFrom: 20,
    awayUntil: 50,
    calls: [],
    kept: [
      ['Before', -30, 0],
      ['Work', 0, 'running'],
    ],
  },
  {
    choice: 'discard',
    awayFrom: 20,
    awayUntil: 50,
    calls: ['split +20', 'split +50', 'delete'],
    kept: [
      ['Before', -30, 0],
      ['Work', 0, 20],
      ['Work', 50, 'running'],
    ],
  },
  {
    choice: 'stop',
    awayFrom: 20,
    awayUntil: 50,
    calls: ['split +20', 'delete'],
    kept: [
      ['Before', -30, 0],
      ['Work', 0, 20],
    ],
  },
  // A break that began before the timer: the earlier entry's part of it is not this timer's.
  {
    choice: 'discard',
    awayFrom: -10,
    awayUntil: 50,
    calls: ['split +50', 'delete'],
    kept: [
      ['Before', -30, 0],
      ['Work', 50, 'running'],
    ],
  },
  {
    choice: 'stop',
    awayFrom: -10,
    awayUntil: 50,
    calls: ['delete'],
    kept: [['Before', -30, 0]],
  },
];

describe.skipIf(!serverBuilt)('idle choices against velmora-server', () => {
  let child: ChildProcess | undefined;
  let dataDir = '';
  let before: Activity;
  let work: Activity;

  beforeAll(async () => {
    dataDir = mkdtempSync(join(tmpdir(), 'velmora-idle-'));
    const started = await startServer(dataDir);
    child = started.process;
    server.base = started.base;
    localStorage.clear();
    const captcha = (await (await fetch(`${server.base}captcha/token/`)).json()) as {
      token: string;
    };
    const password = 'correct horse battery staple';
    const signedUp = await apiClient.signup({
      email: 'idle@example.test',
      password,
      password_confirm: password,
      turnstile_token: captcha.token,
      timezone: 'UTC',
    });
    TokenStore.setTokens(signedUp.tokens.access, signedUp.tokens.refresh);
    const fields = { icon: null, icon_color: null, parent_id: null, trackable: true };
    before = await apiClient.createActivity({
      ...fields,
      name: 'Before',
      assignments: [],
      goal: null,
    });
    work = await apiClient.createActivity({ ...fields, name: 'Work', assignments: [], goal: null });
  }, 30_000);

  afterAll(() => {
    child?.kill('SIGTERM');
    if (dataDir) rmSync(dataDir, { recursive: true, force: true });
  });

  it.each(CASES)(
    '$choice for a break from $awayFrom to $awayUntil min',
    async ({ choice, awayFrom, awayUntil, calls, kept }) => {
      for (const old of await apiClient.getTimeEntries({})) await apiClient.deleteTimeEntry(old.id);
      // Whole seconds, as far enough in the past that the service's clock agrees it is past.
      const start = Math.floor(Date.now() / 1000) * 1000 - 60 * MIN;
      const at = (minutes: number) => new Date(start + minutes * MIN).toISOString();
      await apiClient.createManualEntry(before.id, at(-30), at(0));
      const running = await apiClient.startTracking(work.id);
      const entry = await apiClient.updateTimeEntry(running.id, { start_time: at(0) });

      const made: string[] = [];
      await applyIdleChoice(recording(made), choice, entry, {
        since: start + awayFrom * MIN,
        until: start + awayUntil * MIN,
      });

      expect(
        made.map((call) =>
          call.replace(
            /split (.*)/,
            (_, iso: string) => `split +${(Date.parse(iso) - start) / MIN}`,
          ),
        ),
      ).toEqual(calls);
      const entries = await apiClient.getTimeEntries({});
      const described = entries
        .map((e: TimeEntry): Kept => [
          e.activity_name,
          (Date.parse(e.start_time) - start) / MIN,
          e.end_time === null ? 'running' : (Date.parse(e.end_time) - start) / MIN,
        ])
        .sort((a, b) => a[1] - b[1]);
      expect(described).toEqual(kept);
      const current = await apiClient.getCurrentTracking();
      expect(current !== null).toBe(kept.some(([, , end]) => end === 'running'));
    },
  );
});
