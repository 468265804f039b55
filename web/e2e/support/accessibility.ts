/**
 * The accessibility check every browser suite inherits: each screen a test visits is opened
 * again in a browser of its own, with the storage the page had when it got there, and examined
 * by axe-core in the light and the dark theme at 800 and 1,400 px. Violations of impact
 * "serious" or "critical" fail the test that visited the screen; the others are written to a
 * report under build/.
 */
import { appendFile, mkdir } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';

import type { AxeResults, RunOptions } from 'axe-core';
import type { Page } from 'playwright-core';

import { launchBrowser, type Browser } from './browser';

const require = createRequire(import.meta.url);
const AXE_SCRIPT = require.resolve('axe-core/axe.min.js');

export const REPORT_DIR = join(dirname(require.resolve('../../package.json')), '..', 'build');
export const REPORT_FILE = join(REPORT_DIR, 'accessibility-moderate.jsonl');

const WIDTHS = [800, 1400] as const;
const THEMES = ['light', 'dark'] as const;
const FAILING_IMPACTS = new Set(['serious', 'critical']);
const NOT_APP_SCREENS = /^\/(dev-identity|preview)\//;

interface Visit {
  origin: string;
  /** Path and query. */
  path: string;
  storage: Record<string, string>;
}

export interface Finding {
  screen: string;
  theme: (typeof THEMES)[number];
  width: number;
  rule: string;
  impact: string;
  help: string;
  /** Each offending element with axe's account of it (the colours and ratio, for contrast). */
  nodes: string[];
}

const pending = new Map<string, Visit>();
const checked = new Set<string>();
let checker: Browser | null = null;

/** What makes two visits the same screen: the route, the track view, signed in or out. */
function screenKey(visit: Visit): string {
  const path = visit.path.split('?')[0] ?? visit.path;
  const view = visit.storage['activities-view-mode'] ?? '';
  const signedIn = visit.storage.access_token ? 'signed-in' : 'signed-out';
  return `${path} ${view} ${signedIn}`.trim();
}

/** Remembers every screen the page shows, with the storage it was shown with. */
export function watchPage(page: Page): void {
  page.on('framenavigated', (frame) => {
    if (frame !== page.mainFrame()) return;
    const url = new URL(frame.url());
    // Not screens of the app: the service's stand-in sign-in pages, and the UI kit gallery that
    // only the test export carries (its primitives are checked where the screens use them).
    if (!url.protocol.startsWith('http') || NOT_APP_SCREENS.test(url.pathname)) return;
    page
      .evaluate(() => ({ ...window.localStorage }))
      .then((storage) => {
        const visit = { origin: url.origin, path: url.pathname + url.search, storage };
        const key = screenKey(visit);
        if (!checked.has(key)) pending.set(key, visit);
      })
      .catch(() => undefined);
  });
}

async function settle(page: Page): Promise<void> {
  await page.waitForLoadState('networkidle', { timeout: 10_000 }).catch(() => undefined);
  // Screens show "Loading..." until their data is in; examine what a person reads afterwards.
  await page
    .waitForFunction(() => !document.body.innerText.includes('Loading...'), undefined, {
      timeout: 10_000,
    })
    .catch(() => undefined);
}

export async function examine(page: Page, screen: string): Promise<Finding[]> {
  const findings: Finding[] = [];
  await page.addScriptTag({ path: AXE_SCRIPT });
  // Colours must be read as they settle, not halfway through a transition to the other theme.
  await page.addStyleTag({
    content: '*, *::before, *::after { transition: none !important; animation: none !important; }',
  });
  for (const width of WIDTHS) {
    await page.setViewportSize({ width, height: 800 });
    for (const theme of THEMES) {
      const violations = await page.evaluate(async (dark) => {
        const root = document.documentElement;
        root.classList.toggle('dark', dark);
        root.classList.toggle('light', !dark);
        for (let frame = 0; frame < 2; frame += 1) {
          await new Promise((done) => requestAnimationFrame(() => done(undefined)));
        }
        const axe = (
          window as unknown as {
            axe: { run: (context: Document, options: RunOptions) => Promise<AxeResults> };
          }
        ).axe;
        const result = await axe.run(document, { resultTypes: ['violations'] });
        return result.violations.map((violation) => ({
          rule: violation.id,
          impact: violation.impact ?? 'minor',
          help: violation.help,
          nodes: violation.nodes
            .slice(0, 5)
            .map((node) => `${node.target.join(' ')}: ${node.failureSummary ?? ''}`),
        }));
      }, theme === 'dark');
      for (const violation of violations) findings.push({ screen, theme, width, ...violation });
    }
  }
  return findings;
}

/**
 * Examines the screens visited since the last call and returns the failing findings; the
 * moderate and minor ones go to the report.
 */
export async function checkVisitedScreens(): Promise<Finding[]> {
  if (pending.size === 0) return [];
  checker ??= await launchBrowser({ watched: false, bypassCSP: true });
  const failing: Finding[] = [];
  const reported: Finding[] = [];
  for (const [key, visit] of [...pending]) {
    pending.delete(key);
    checked.add(key);
    const page = await checker.context.newPage();
    try {
      // A page of the origin that does not redirect, so the storage can be written first.
      await page.goto(`${visit.origin}/macos`);
      await page.evaluate((entries) => {
        window.localStorage.clear();
        for (const [name, value] of Object.entries(entries)) localStorage.setItem(name, value);
      }, visit.storage);
      await page.goto(visit.origin + visit.path);
      await settle(page);
      for (const finding of await examine(page, visit.path)) {
        (FAILING_IMPACTS.has(finding.impact) ? failing : reported).push(finding);
      }
    } finally {
      await page.close();
    }
  }
  if (reported.length > 0) {
    await mkdir(REPORT_DIR, { recursive: true });
    await appendFile(
      REPORT_FILE,
      reported.map((finding) => JSON.stringify(finding)).join('\n') + '\n',
    );
  }
  return failing;
}

/** One line per failing element, for a test failure a person can act on. */
export function describeFindings(findings: readonly Finding[]): string[] {
  return findings.flatMap((finding) =>
    finding.nodes.map(
      (node) =>
        `${finding.screen} (${finding.theme}, ${finding.width} px) ${finding.rule}: ${node.replace(/\s+/g, ' ')}`,
    ),
  );
}

export async function closeChecker(): Promise<void> {
  await checker?.close();
  checker = null;
}
