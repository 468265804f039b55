#!/usr/bin/env node
/**
 * The day timeline and the history lists (production export, real velmora-server on loopback,
 * Chromium): the first render of a day of 300 entries once its answer has arrived (the frame
 * that shows the rows in view, and beside it when every row stands and is drawn); the
 * one-second tick of a day with a running entry (main-thread time per second from the
 * performance trace, the median of three page loads, and the components React re-renders per
 * tick); the main-thread tasks while an edge is dragged (p95 and worst); and a month of 300
 * entries drawn after the last day's answer. Prints figures only; judges nothing. Targets
 * (issue 19): first render under 150 ms; tick under 4 ms with only the running block and the
 * header re-rendering; drag tasks under 8 ms at p95; the month within 300 ms of the last answer.
 */
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtemp, rm } from "node:fs/promises";
import { loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { COMMIT_COUNTER } from "./lib/commit-counter.mjs";

const root = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const web = join(root, "web");
const server =
  process.env.VELMORA_SERVER_BINARY ??
  join(
    resolve(root, process.env.BUILD_DIR ?? "build"),
    "server/velmora-server",
  );
const require = createRequire(join(web, "package.json"));
const { chromium } = require("playwright-core");

const ENTRIES = 300;
const RUNS = 5;
// Components per commit are counted over these few seconds after the trace.
const COUNT_MS = 4_000;
const TRACE_MS = 6_000;
const TICK_RUNS = 3;
const DAY_MS = 86_400_000;

function run(command, args, env) {
  return new Promise((done, fail) => {
    const child = spawn(command, args, {
      cwd: web,
      env,
      stdio: ["ignore", "ignore", "pipe"],
    });
    let errors = "";
    child.stderr.on("data", (chunk) => (errors += chunk));
    child.on("exit", (code) =>
      code === 0 ? done() : fail(new Error(`${args.join(" ")}: ${errors}`)),
    );
  });
}

function startServer(dataDir, siteDir) {
  const child = spawn(
    server,
    [
      "--port",
      "0",
      "--data-dir",
      dataDir,
      "--web-root",
      siteDir,
      "--password-cost",
      "minimum",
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

async function api(origin, path, { token, method = "GET", body } = {}) {
  const response = await fetch(`${origin}/api/${path}`, {
    method,
    headers: {
      "Content-Type": "application/json",
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok)
    throw new Error(`${method} ${path}: ${response.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

const dayKey = (ms) => new Date(ms).toISOString().slice(0, 10);

/** An account (zone UTC, like the browser) with 300 entries on one past day and 300 over last month. */
async function seed(origin) {
  const { token: captcha } = await api(origin, "captcha/token/");
  const password = "correct horse battery staple";
  const signup = await api(origin, "auth/signup/", {
    method: "POST",
    body: {
      email: `bench-timeline-${Date.now()}@example.test`,
      password,
      password_confirm: password,
      turnstile_token: captcha,
      timezone: "UTC",
    },
  });
  const token = signup.tokens.access;
  const { user } = await api(origin, "auth/profile/", {
    token,
    method: "PATCH",
    body: { onboarding_completed: true },
  });
  const listed = await api(origin, "activities/", { token });
  const activities = (Array.isArray(listed) ? listed : listed.results).filter(
    (a) => a.trackable,
  );
  const add = (index, start, end) =>
    api(origin, "time-tracking/create-entry/", {
      token,
      method: "POST",
      body: {
        activity_id: activities[index % activities.length].id,
        start_time: new Date(start).toISOString(),
        end_time: new Date(end).toISOString(),
      },
    });
  const midnight = Math.floor(Date.now() / DAY_MS) * DAY_MS;
  const now = new Date();
  const monthStart = Date.UTC(now.getUTCFullYear(), now.getUTCMonth() - 1, 1);
  // A new account comes with sample entries; the seeded days start empty so nothing overlaps.
  const seededDays = [midnight - 2 * DAY_MS, midnight];
  for (let d = 0; d < 30; d += 1) seededDays.push(monthStart + d * DAY_MS);
  for (const seeded of seededDays) {
    const listed = await api(
      origin,
      `time-tracking/entries/by-date/?date=${dayKey(seeded)}`,
      { token },
    );
    for (const entry of listed) {
      await api(origin, `time-tracking/entries/${entry.id}/`, {
        token,
        method: "DELETE",
      });
    }
  }
  // A past day: 300 entries of four minutes, every third followed by a gap, the rest touching.
  const day = midnight - 2 * DAY_MS;
  let at = day + 10 * 60_000;
  for (let i = 0; i < ENTRIES; i += 1) {
    await add(i, at, at + 4 * 60_000);
    at += 4 * 60_000 + (i % 3 === 0 ? 30_000 : 0);
  }
  // Last month: ten entries on each of its first thirty days.
  for (let d = 0; d < 30; d += 1) {
    for (let i = 0; i < 10; i += 1) {
      const start = monthStart + d * DAY_MS + (8 * 60 + i * 20) * 60_000;
      await add(i + d, start, start + 15 * 60_000);
    }
  }
  // Today: a few entries and a running one, for the tick.
  const elapsed = Date.now() - midnight;
  const step = Math.max(
    10_000,
    Math.min(4 * 60_000, Math.floor((elapsed - 120_000) / 40)),
  );
  for (
    let i = 0;
    i < 40 && midnight + (i + 1) * step < Date.now() - 60_000;
    i += 1
  ) {
    await add(i, midnight + i * step, midnight + (i + 1) * step - 1_000);
  }
  await api(origin, "time-tracking/start/", {
    token,
    method: "POST",
    body: { activity_id: activities[0].id },
  });
  return {
    token,
    refresh: signup.tokens.refresh,
    user,
    day: dayKey(day),
    month: dayKey(monthStart),
  };
}

const SCRIPTING = new Set([
  "EvaluateScript",
  "FunctionCall",
  "FireAnimationFrame",
  "TimerFire",
  "EventDispatch",
  "RunMicrotasks",
  "V8.Execute",
]);
const LAYOUT = new Set([
  "Layout",
  "UpdateLayoutTree",
  "RecalculateStyles",
  "UpdateLayerTree",
  "PrePaint",
]);
const PAINT = new Set([
  "Paint",
  "PaintImage",
  "RasterTask",
  "CompositeLayers",
  "Layerize",
  "Commit",
]);

/** Sums top-level renderer-main-thread durations by kind (nested events are not counted twice). */
function traceTotals(trace) {
  const events = trace.traceEvents ?? trace;
  const main = events.find(
    (event) =>
      event.name === "thread_name" && event.args?.name === "CrRendererMain",
  );
  const totals = { scripting: 0, layout: 0, paint: 0 };
  const spans = events
    .filter(
      (event) =>
        event.ph === "X" &&
        (!main || (event.pid === main.pid && event.tid === main.tid)),
    )
    .sort((a, b) => a.ts - b.ts);
  const open = { scripting: 0, layout: 0, paint: 0 };
  for (const event of spans) {
    const kind = SCRIPTING.has(event.name)
      ? "scripting"
      : LAYOUT.has(event.name)
        ? "layout"
        : PAINT.has(event.name)
          ? "paint"
          : null;
    if (!kind || event.ts < open[kind]) continue;
    totals[kind] += (event.dur ?? 0) / 1000;
    open[kind] = event.ts + (event.dur ?? 0);
  }
  return totals;
}

// Two clocks stop here. Every row: when `count` items stand in the document (the commit), and
// when the frame after it has been drawn. The rows in view: when a frame has been drawn in which
// the window holds no filler standing in for rows still to come. Whether it does is read in the
// frame's animation callback (a layout it forces is that frame's own); both frame times are
// taken in a task posted from that callback, so the frame's style, layout and paint count.
const ITEMS_WATCH = ({ selector, count }) => {
  window.__itemsAt = null;
  window.__itemsFrameAt = null;
  window.__viewFrameAt = null;
  // The first task after the frame, ahead of the page's own ordinary tasks where the browser
  // can tell them apart.
  const postTask = (task) =>
    window.scheduler?.postTask
      ? window.scheduler.postTask(task, { priority: "user-blocking" })
      : setTimeout(task, 0);
  const afterFrame = (check, done) =>
    requestAnimationFrame(() => {
      const result = check();
      postTask(() => done(performance.now(), result));
    });
  new MutationObserver((_records, observer) => {
    if (document.querySelectorAll(selector).length < count) return;
    window.__itemsAt = performance.now();
    afterFrame(
      () => true,
      (at) => (window.__itemsFrameAt = at),
    );
    observer.disconnect();
  }).observe(document, { childList: true, subtree: true });
  const viewFilled = () => {
    const rows = document.querySelectorAll(selector).length;
    if (rows === 0) return false;
    if (rows >= count) return true;
    const pending = document.querySelector('[data-slot="timeline-pending"]');
    return (
      !pending || pending.getBoundingClientRect().top >= window.innerHeight
    );
  };
  const watchView = () =>
    afterFrame(viewFilled, (at, filled) => {
      if (filled) window.__viewFrameAt = at;
      else watchView();
    });
  watchView();
};

const median = (values) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (
    sorted[Math.min(sorted.length - 1, Math.floor((sorted.length - 1) * p))] ??
    0
  );
};

async function signedInPage(browser, origin, session, init = []) {
  const context = await browser.newContext({
    viewport: { width: 1400, height: 900 },
  });
  const page = await context.newPage();
  for (const [script, arg] of init) await page.addInitScript(script, arg);
  await page.goto(`${origin}/macos`);
  await page.evaluate((session) => {
    localStorage.setItem("access_token", session.token);
    localStorage.setItem("refresh_token", session.refresh);
    localStorage.setItem("user_data", JSON.stringify(session.user));
    localStorage.setItem("weekly-group-mode", "none");
    localStorage.setItem("monthly-group-mode", "none");
  }, session);
  return { context, page };
}

/** From the last answer matching `answer` to `count` items committed, and to the next frame. */
async function renderTime(
  browser,
  origin,
  session,
  path,
  selector,
  count,
  answer,
) {
  const { context, page } = await signedInPage(browser, origin, session, [
    [ITEMS_WATCH, { selector, count }],
  ]);
  await page.goto(`${origin}${path}`);
  await page.waitForFunction(
    () => window.__itemsFrameAt !== null && window.__viewFrameAt !== null,
    null,
    { timeout: 60_000 },
  );
  const figures = await page.evaluate((pattern) => {
    const re = new RegExp(pattern);
    const ends = performance
      .getEntriesByType("resource")
      .filter((entry) => re.test(entry.name))
      .map((entry) => entry.responseEnd);
    const dataReady = Math.max(...ends);
    return {
      answers: ends.length,
      toCommit: window.__itemsAt - dataReady,
      toFrame: window.__itemsFrameAt - dataReady,
      toView: window.__viewFrameAt - dataReady,
    };
  }, answer);
  await context.close();
  return figures;
}

// "RunTask", the main thread's top-level task, is only recorded under the disabled-by-default
// category; "devtools.timeline" alone yields paints and frames but no tasks to time.
const TRACE_CATEGORIES = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
];

/** Top-level renderer main-thread task durations (ms) from a trace. */
function mainTasks(trace) {
  const events = trace.traceEvents ?? trace;
  const main = events.find(
    (event) =>
      event.name === "thread_name" && event.args?.name === "CrRendererMain",
  );
  return events
    .filter(
      (event) =>
        event.ph === "X" &&
        event.name === "RunTask" &&
        (!main || (event.pid === main.pid && event.tid === main.tid)),
    )
    .map((event) => (event.dur ?? 0) / 1000);
}

async function tick(browser, origin, session) {
  const { context, page } = await signedInPage(browser, origin, session, [
    [COMMIT_COUNTER],
  ]);
  await page.goto(`${origin}/history`);
  await page
    .locator('[data-slot="day-timeline"] [data-running="true"]')
    .waitFor({ timeout: 30_000 });
  await page.addStyleTag({
    content:
      "*, *::before, *::after { animation: none !important; transition: none !important; }",
  });
  await page.waitForTimeout(2_000);
  await browser.startTracing(page, { categories: TRACE_CATEGORIES });
  await page.waitForTimeout(TRACE_MS);
  const buffer = await browser.stopTracing();
  // Counted after the trace: the count's own walk of every fiber would land in the ticks.
  await page.evaluate(() => window.__countCommits());
  await page.waitForTimeout(COUNT_MS);
  const commits = await page.evaluate(() => window.__commits);
  const entries = await page.locator("[data-entry-id]").count();
  await context.close();
  const tasks = mainTasks(JSON.parse(buffer.toString("utf8")));
  return {
    entries,
    perSecond: tasks.reduce((sum, t) => sum + t, 0) / (TRACE_MS / 1000),
    commits: commits.length,
    maxRendered: Math.max(0, ...commits.map((c) => c.names.length)),
    names: [...new Set(commits.flatMap((c) => c.names))],
  };
}

async function dragTasks(browser, origin, session) {
  const { context, page } = await signedInPage(browser, origin, session);
  await page.goto(`${origin}/history?date=${session.day}`);
  await page.waitForFunction(
    (n) => document.querySelectorAll("[data-entry-id]").length >= n,
    ENTRIES,
    {
      timeout: 60_000,
    },
  );
  const handle = page.locator('[data-entry-id] [data-handle="top"]').nth(40);
  await handle.scrollIntoViewIfNeeded();
  const box = await handle.boundingBox();
  await page.waitForTimeout(500);
  await browser.startTracing(page, { categories: TRACE_CATEGORIES });
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let step = 1; step <= 90; step += 1) {
    await page.mouse.move(x, y - (step <= 45 ? step : 90 - step) * 3);
    await page.waitForTimeout(16);
  }
  // Released where it started: nothing is sent, only the drag's own frames are measured.
  await page.mouse.up();
  await page.waitForTimeout(200);
  const buffer = await browser.stopTracing();
  await context.close();
  const tasks = mainTasks(JSON.parse(buffer.toString("utf8"))).filter(
    (t) => t > 0.05,
  );
  return {
    count: tasks.length,
    p95: percentile(tasks, 0.95),
    worst: Math.max(0, ...tasks),
  };
}

async function main() {
  const dataDir = await mkdtemp(join(tmpdir(), "velmora-bench-data-"));
  const siteDir = await mkdtemp(join(tmpdir(), "velmora-bench-site-"));
  const { child, origin } = await startServer(dataDir, siteDir);
  let browser;
  try {
    const vite = join(web, "node_modules/vite/bin/vite.js");
    await run(
      process.execPath,
      [
        vite,
        "build",
        "--outDir",
        siteDir,
        "--emptyOutDir",
        "--logLevel",
        "error",
      ],
      {
        ...process.env,
        NODE_ENV: "production",
        VITE_API_BASE_URL: `${origin}/api/`,
      },
    );
    const session = await seed(origin);
    browser = await chromium.launch({
      executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
      headless: true,
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
      ],
    });
    const load = loadavg()
      .map((value) => value.toFixed(2))
      .join(", ");

    const days = [];
    for (let i = 0; i < RUNS; i += 1) {
      days.push(
        await renderTime(
          browser,
          origin,
          session,
          `/history?date=${session.day}`,
          "[data-entry-id]",
          ENTRIES,
          `by-date/\\?date=${session.day}`,
        ),
      );
    }
    const dayView = days.map((d) => d.toView);
    const dayFrame = days.map((d) => d.toFrame);
    console.log(
      `day timeline first render (${ENTRIES} entries): answer to the rows in view drawn median ${median(dayView).toFixed(1)} ms, ` +
        `worst ${Math.max(...dayView).toFixed(1)} ms; to every block committed median ${median(days.map((d) => d.toCommit)).toFixed(1)} ms ` +
        `and drawn median ${median(dayFrame).toFixed(1)} ms, worst ${Math.max(...dayFrame).toFixed(1)} ms (${RUNS} loads)`,
    );
    console.log(
      `day timeline first render / 150 ms target: ${(median(dayView) / 150).toFixed(2)}x`,
    );

    // One trace of a few ticks varies by a fifth between loads of the same code on this
    // machine, so the figure is the median of several, each on a fresh page.
    const ticks = [];
    for (let i = 0; i < TICK_RUNS; i += 1) {
      ticks.push(await tick(browser, origin, session));
    }
    const perSecond = median(ticks.map((t) => t.perSecond));
    const ticked = ticks[0];
    console.log(
      `day timeline tick (${ticked.entries} entries, 1 running, animations off): median ${perSecond.toFixed(2)} ms main thread per second ` +
        `(${TICK_RUNS} pages: ${ticks.map((t) => t.perSecond.toFixed(2)).join(", ")}); ` +
        `${Math.max(...ticks.map((t) => t.commits))} commits in ${COUNT_MS / 1000} s, at most ${Math.max(...ticks.map((t) => t.maxRendered))} components per commit: ` +
        `${[...new Set(ticks.flatMap((t) => t.names))].join(", ")}`,
    );
    console.log(
      `day timeline tick / 4 ms target: ${(perSecond / 4).toFixed(2)}x`,
    );

    const dragged = await dragTasks(browser, origin, session);
    console.log(
      `day timeline drag (90 pointer steps, ${ENTRIES} entries): ${dragged.count} main-thread tasks, p95 ${dragged.p95.toFixed(2)} ms, worst ${dragged.worst.toFixed(2)} ms`,
    );
    console.log(
      `day timeline drag p95 / 8 ms target: ${(dragged.p95 / 8).toFixed(2)}x`,
    );

    const months = [];
    for (let i = 0; i < RUNS; i += 1) {
      months.push(
        await renderTime(
          browser,
          origin,
          session,
          `/history?mode=month&date=${session.month}`,
          '[data-slot="history-entry"]',
          ENTRIES,
          "by-date/",
        ),
      );
    }
    const monthCommit = months.map((m) => m.toCommit);
    console.log(
      `history month (${ENTRIES} entries over 30 days, ${months[0].answers} day answers): last answer to all rows committed median ${median(monthCommit).toFixed(1)} ms, ` +
        `worst ${Math.max(...monthCommit).toFixed(1)} ms`,
    );
    console.log(
      `history month / 300 ms target: ${(median(monthCommit) / 300).toFixed(2)}x`,
    );
    console.log(`machine load average at the start (1, 5, 15 min): ${load}`);
  } finally {
    await browser?.close();
    child.kill("SIGTERM");
    await rm(dataDir, { recursive: true, force: true });
    await rm(siteDir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`day-timeline: ${error.message}`);
  process.exit(1);
});
