// Prints "passed failed" for a Vitest JSON report; a suite file that failed to load counts once.
import { readFileSync } from 'node:fs';

const report = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const brokenFiles = (report.testResults ?? []).filter(
  (file) => file.status === 'failed' && (file.assertionResults ?? []).length === 0,
).length;
console.log(`${report.numPassedTests ?? 0} ${(report.numFailedTests ?? 0) + brokenFiles}`);
