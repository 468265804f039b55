import { afterAll, afterEach, expect } from 'vitest';

import { checkVisitedScreens, closeChecker, describeFindings, watchPage } from './accessibility';
import { watchNewPages } from './browser';

watchNewPages(watchPage);

afterEach(async () => {
  const failing = await checkVisitedScreens();
  // The assertion's diff may be cut short; the full list goes to the log.
  if (failing.length > 0) console.error(describeFindings(failing).join('\n'));
  expect(describeFindings(failing), 'serious or critical accessibility violations').toEqual([]);
});

afterAll(closeChecker);
