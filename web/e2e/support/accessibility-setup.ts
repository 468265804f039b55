import { afterAll, afterEach, expect } from 'vitest';

import { checkVisitedScreens, closeChecker, describeFindings, watchPage } from './accessibility';
import { watchNewPages } from './browser';

watchNewPages(watchPage);

afterEach(async () => {
  const failing = await checkVisitedScreens();
  expect(describeFindings(failing), 'serious or critical accessibility violations').toEqual([]);
});

afterAll(closeChecker);
