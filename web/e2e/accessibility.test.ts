import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { examine } from './support/accessibility';
import { launchBrowser, type Browser } from './support/browser';

let browser: Browser;

beforeAll(async () => {
  browser = await launchBrowser({ watched: false });
});

afterAll(async () => {
  await browser?.close();
});

// The check every suite relies on must itself see what it is meant to see.
describe('the accessibility check', () => {
  it.each<[string, string, string, string[]]>([
    [
      'grey on grey in both themes and widths',
      '<main><h1>Page</h1><button style="color:#888;background:#999">Start</button></main>',
      'color-contrast',
      ['serious'],
    ],
    [
      'a button nested in a button',
      '<main><h1>Page</h1><div role="button" tabindex="0">Row <button>Open</button></div></main>',
      'nested-interactive',
      ['serious'],
    ],
    [
      'a main landmark inside another',
      '<main><h1>Page</h1><main>Inner</main></main>',
      'landmark-no-duplicate-main',
      ['moderate'],
    ],
  ])('flags %s', async (_case, html, rule, impacts) => {
    const page = await browser.context.newPage();
    try {
      await page.setContent(
        `<!doctype html><html lang="en"><title>t</title><body>${html}</body></html>`,
      );
      const findings = (await examine(page, 'fixture')).filter((f) => f.rule === rule);
      // Two themes at two widths: every combination is examined.
      expect(findings).toHaveLength(4);
      expect([...new Set(findings.map((f) => f.impact))]).toEqual(impacts);
    } finally {
      await page.close();
    }
  });
});
