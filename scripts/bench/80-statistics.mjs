#!/usr/bin/env node
/**
 * The statistics screen on the benchmark account (200 activities, a year of entries; production
 * export, real velmora-server on loopback, Chromium): how long a year by activity takes to be
 * drawn once its answer has arrived, how long switching back to a period fetched a moment ago
 * takes, and the compressed size of the route's scripts, with a check that the chart library is
 * not part of the track screen's first load. Prints figures as ratios to references measured in
 * the same run; judges nothing. Targets: cached switch under 50 ms, a year drawn within 100 ms of
 * its answer.
 */
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

const root = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const web = join(root, "web");
// The export the bench serves: built here with a relative API address, so the page asks the
// bench's own service (web/out asks the desktop's fixed address).
let site = join(web, "out");
const server =
  process.env.VELMORA_SERVER_BINARY ??
  join(
    resolve(root, process.env.BUILD_DIR ?? "build"),
    "server/velmora-server",
  );
const require = createRequire(join(web, "package.json"));
const { chromium } = require("playwright-core");

const EMAIL = "bench@example.com";
const PASSWORD = "benchmark-password";
const RUNS = 5;

function run(args) {
  return new Promise((done, fail) => {
    const child = spawn(server, args, { stdio: ["ignore", "ignore", "pipe"] });
    let errors = "";
    child.stderr.on("data", (chunk) => (errors += chunk));
    child.on("exit", (code) =>
      code === 0 ? done() : fail(new Error(`${args.join(" ")}: ${errors}`)),
    );
  });
}

function startServer(dataDir) {
  const child = spawn(
    server,
    [
      "--port",
      "0",
      "--data-dir",
      dataDir,
      "--web-root",
      site,
      "--threads",
      "2",
    ],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  return new Promise((done, fail) => {
    let output = "";
    const read = (chunk) => {
      output += chunk;
      const match = /listening on (http:\/\/\S+)/.exec(output);
      if (match) done({ child, origin: match[1].replace(/\/+$/, "") });
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.on("exit", (code) =>
      fail(new Error(`velmora-server exited (${code}):\n${output}`)),
    );
  });
}

function buildSite(outDir) {
  return new Promise((done, fail) => {
    const vite = join(web, "node_modules/vite/bin/vite.js");
    const child = spawn(
      process.execPath,
      [
        vite,
        "build",
        "--outDir",
        outDir,
        "--emptyOutDir",
        "--logLevel",
        "error",
      ],
      {
        cwd: web,
        env: {
          ...process.env,
          NODE_ENV: "production",
          VITE_API_BASE_URL: "/api/",
        },
        stdio: ["ignore", "ignore", "pipe"],
      },
    );
    let errors = "";
    child.stderr.on("data", (chunk) => (errors += chunk));
    child.on("exit", (code) =>
      code === 0 ? done() : fail(new Error(`vite build: ${errors}`)),
    );
  });
}

async function signIn(origin) {
  const response = await fetch(`${origin}/api/auth/login/`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: EMAIL, password: PASSWORD }),
  });
  if (!response.ok)
    throw new Error(`sign-in: ${response.status} ${await response.text()}`);
  return response.json();
}

const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// When the results for the period labelled `label` (any label when null: a first load has no
// previous period) stand in the document, fresh (not the previous period dimmed), and when the
// frame that shows them has been drawn: a task posted from that frame's animation callback runs
// only after the frame's style, layout and paint, which the callback itself precedes.
// NOTE: the bench waits for these marks through `window.__until`, which the marks resolve, and
// never through Playwright's `waitForFunction`: that polls in every animation frame, so its own
// script ran inside the very frames being timed (about 10 ms of a first load's frame).
const WATCH = () => {
  const waiters = new Set();
  const notify = () => {
    for (const waiter of [...waiters]) {
      if (!waiter.ready()) continue;
      waiters.delete(waiter);
      waiter.resolve();
    }
  };
  window.__until = (key, whole) =>
    new Promise((resolve, reject) => {
      const ready = () =>
        Boolean(window.__drawn?.[key] && (!whole || window.__whole?.[key]));
      const timer = setTimeout(
        () => reject(new Error(`not drawn: ${key}`)),
        60_000,
      );
      waiters.add({
        ready,
        resolve: () => {
          clearTimeout(timer);
          resolve();
        },
      });
      notify();
    });
  const afterFrame = (then) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => then(performance.now());
      channel.port2.postMessage(null);
    });
  window.__drawn = {};
  window.__whole = {};
  window.__watch = (label) => {
    const key = label ?? "*";
    window.__drawn[key] = null;
    const check = () => {
      const results = document.querySelector('[data-testid="stats-results"]');
      const card = document.querySelector('[data-testid="stats-distribution"]');
      if (!results || results.dataset.stale === "true") return false;
      const caption = card?.querySelector('[data-slot="card-description"]');
      if (!caption || !caption.textContent) return false;
      if (label !== null && caption.textContent !== label) return false;
      if (document.querySelectorAll('[data-testid="stats-row"]').length === 0)
        return false;
      const at = performance.now();
      afterFrame((frame) => {
        window.__drawn[key] = { at, frame };
        notify();
      });
      watchWhole(key);
      return true;
    };
    // Rows below the fold may follow the first frame: when every row the card counts is drawn.
    const watchWhole = (key) => {
      const whole = () => {
        const count = Number.parseInt(
          document.querySelector('[data-testid="stats-count"]')?.textContent ??
            "",
          10,
        );
        return (
          document.querySelectorAll('[data-testid="stats-row"]').length >= count
        );
      };
      const done = () =>
        afterFrame((frame) => {
          window.__whole[key] = frame;
          notify();
        });
      if (whole()) return done();
      const observer = new MutationObserver(() => {
        if (!whole()) return;
        observer.disconnect();
        done();
      });
      observer.observe(document, { childList: true, subtree: true });
    };
    if (check()) return;
    const observer = new MutationObserver(() => {
      if (check()) observer.disconnect();
    });
    observer.observe(document, {
      childList: true,
      subtree: true,
      characterData: true,
    });
  };
  // A first load is watched from the start: watching only once the page has loaded would time
  // a result drawn before that from when the watch began.
  if (location.pathname === "/statistics")
    document.addEventListener("DOMContentLoaded", () => window.__watch(null));
};

async function openPage(browser, origin, session, path) {
  const context = await browser.newContext({
    viewport: { width: 1400, height: 900 },
  });
  const page = await context.newPage();
  await page.addInitScript(WATCH);
  await page.goto(`${origin}/macos`);
  await page.evaluate((session) => {
    localStorage.setItem("access_token", session.tokens.access);
    localStorage.setItem("refresh_token", session.tokens.refresh);
    localStorage.setItem("user_data", JSON.stringify(session.user));
  }, session);
  await page.goto(`${origin}${path}`);
  return { context, page };
}

async function drawnAfterAnswer(page, periodType) {
  await page.evaluate(() => window.__until("*", true));
  return page.evaluate((periodType) => {
    const answer = performance
      .getEntriesByType("resource")
      .filter((entry) => entry.name.includes(`period_type=${periodType}`))
      .at(-1);
    return {
      drawn: window.__drawn["*"].frame - answer.responseEnd,
      whole: window.__whole["*"] - answer.responseEnd,
    };
  }, periodType);
}

// Every period is shown around yesterday: the account's entries begin at 08:00 each day, so
// today has none for the first hours after midnight, and neither has a month or year just begun.
const ANCHOR = (() => {
  const day = new Date();
  day.setDate(day.getDate() - 1);
  return day;
})();
const anchorKey = [
  ANCHOR.getFullYear(),
  String(ANCHOR.getMonth() + 1).padStart(2, "0"),
  String(ANCHOR.getDate()).padStart(2, "0"),
].join("-");

/** A year by activity, and a day by activity as the reference: answer to drawn frame. */
async function drawing(browser, origin, session) {
  const year = [];
  const yearWhole = [];
  const day = [];
  for (let i = 0; i < RUNS; i += 1) {
    for (const [period, times, whole] of [
      ["year", year, yearWhole],
      ["day", day, null],
    ]) {
      const { context, page } = await openPage(
        browser,
        origin,
        session,
        `/statistics?period=${period}&date=${anchorKey}`,
      );
      const measured = await drawnAfterAnswer(page, period);
      times.push(measured.drawn);
      whole?.push(measured.whole);
      await context.close();
    }
  }
  return { year: median(year), yearWhole: median(yearWhole), day: median(day) };
}

/**
 * Back a month (fetched and drawn) and forward again (from the cache), click to drawn frame.
 * Months, since every month of the account's last year has entries to draw.
 */
async function switching(browser, origin, session) {
  const monthLabel = (back) => {
    const day = new Date(ANCHOR.getFullYear(), ANCHOR.getMonth() - back, 1);
    return `${day.toLocaleString("en-US", { month: "long" })} ${day.getFullYear()}`;
  };
  const { context, page } = await openPage(
    browser,
    origin,
    session,
    `/statistics?period=month&date=${anchorKey}`,
  );
  await page.evaluate((label) => window.__watch(label), monthLabel(0));
  await page.evaluate((label) => window.__until(label, false), monthLabel(0));
  const fetched = [];
  const cached = [];
  const step = async (name, label) => {
    await page.evaluate((label) => {
      window.__clickAt = null;
      window.addEventListener(
        "click",
        () => (window.__clickAt = performance.now()),
        {
          once: true,
          capture: true,
        },
      );
      window.__watch(label);
    }, label);
    // The watcher must not see the page as it is before the click.
    await page.getByRole("button", { name }).click();
    await page.evaluate((label) => window.__until(label, false), label);
    return page.evaluate(
      (label) => window.__drawn[label].frame - window.__clickAt,
      label,
    );
  };
  for (let i = 0; i < RUNS; i += 1) {
    fetched.push(await step("Previous", monthLabel(i + 1)));
    // Forward to the period shown a moment ago: served from the cache.
    cached.push(await step("Next", monthLabel(i)));
    await step("Previous", monthLabel(i + 1));
  }
  await context.close();
  return { fetched: median(fetched), cached: median(cached) };
}

const scriptsOf = (page) =>
  page.evaluate(() =>
    performance
      .getEntriesByType("resource")
      .map((entry) => new URL(entry.name).pathname)
      .filter((path) => path.endsWith(".js")),
  );

async function compressedSize(paths) {
  let total = 0;
  for (const path of paths) {
    const bytes = await readFile(join(site, path));
    total += brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
    }).length;
  }
  return total;
}

/** The scripts each route loads first, compressed as the host stores them. */
async function sizes(browser, origin, session) {
  const load = async (path, ready) => {
    const { context, page } = await openPage(browser, origin, session, path);
    await page.locator(ready).first().waitFor({ timeout: 60_000 });
    await page.waitForLoadState("networkidle");
    const scripts = await scriptsOf(page);
    await context.close();
    return scripts;
  };
  const track = await load("/track", '[data-slot="activities-view"]');
  const statistics = await load(
    `/statistics?date=${anchorKey}`,
    '[data-testid="stats-results"]',
  );
  const weekly = await load("/weekly", '[data-testid="plan-row"]');
  const own = (list) => list.filter((path) => !track.includes(path));
  let chartsInTrack = false;
  for (const path of track) {
    if ((await readFile(join(site, path), "utf8")).includes("recharts-wrapper"))
      chartsInTrack = true;
  }
  return {
    track: await compressedSize(track),
    statistics: await compressedSize(own(statistics)),
    weekly: await compressedSize(own(weekly)),
    chartsInTrack,
  };
}

const work = await mkdtemp(join(tmpdir(), "velmora-bench-statistics-"));
let service;
let browser;
try {
  site = join(work, "site");
  await buildSite(site);
  await run([
    "--data-dir",
    join(work, "data"),
    "--seed-benchmark",
    EMAIL,
    "--seed-password",
    PASSWORD,
  ]);
  service = await startServer(join(work, "data"));
  const session = await signIn(service.origin);
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking"],
  });
  const drawn = await drawing(browser, service.origin, session);
  const switched = await switching(browser, service.origin, session);
  const size = await sizes(browser, service.origin, session);
  const ms = (value) => `${value.toFixed(1)} ms`;
  const kb = (value) => `${(value / 1024).toFixed(1)} KB`;
  const ratio = (a, b) => (b > 0 ? `${(a / b).toFixed(2)}×` : "n/a");
  console.log(
    `statistics: a year by activity drawn ${ms(drawn.year)} after its answer ` +
      `(${ratio(drawn.year, drawn.day)} a day by activity, ${ms(drawn.day)}; target 100 ms); ` +
      `every row below the fold drawn ${ms(drawn.yearWhole)} after its answer`,
  );
  console.log(
    `statistics: switch to a cached month ${ms(switched.cached)} ` +
      `(${ratio(switched.cached, switched.fetched)} a switch that fetches, ${ms(switched.fetched)}; target 50 ms)`,
  );
  console.log(
    `statistics: route scripts beyond the track screen's ${kb(size.track)} (brotli): ` +
      `statistics ${kb(size.statistics)} (${ratio(size.statistics, size.track)}), ` +
      `weekly ${kb(size.weekly)} (${ratio(size.weekly, size.track)}); ` +
      `chart library in the track route's first load: ${size.chartsInTrack ? "yes" : "no"}`,
  );
} finally {
  await browser?.close();
  service?.child.kill();
  await rm(work, { recursive: true, force: true });
}
