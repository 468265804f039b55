#!/usr/bin/env node
/**
 * The track screen's one-second tick with 150 activities and one running timer: a production
 * export served by a real velmora-server, Chromium's performance trace over about ten seconds
 * (scripting + layout + paint + garbage collection, in the main thread's CPU time), and the
 * components React re-renders per tick, counted from its commit hook after the trace. Also prints
 * the compressed first-load size of the track route's scripts.
 * Each figure with a budget is printed as a ratio to it, with "MISSED" where it is over.
 */
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

import { COMMIT_COUNTER } from "./lib/commit-counter.mjs";

const root = resolve(fileURLToPath(new URL("../..", import.meta.url)));
const web = join(root, "web");
const server = join(
  resolve(root, process.env.BUILD_DIR ?? "build"),
  "server/velmora-server",
);
const require = createRequire(join(web, "package.json"));
const { chromium } = require("playwright-core");

const ACTIVITIES = 150;
const TRACE_MS = 10_000;
// Components per commit are counted over these few seconds after the trace.
const COUNT_MS = 4_000;
const VIEWS = ["tiles", "alphabetical", "tree", "areas"];
// Budgets: main-thread time per second of a running timer, and the route's first load.
const TICK_BUDGET_STILL_MS = 4;
const TICK_BUDGET_ANIMATED_MS = 40;
const FIRST_LOAD_BUDGET_KIB = 170;

/** "0.42x (met)" or "1.30x (MISSED)": said plainly, so a missed budget is not read past. */
function verdict(ratio) {
  return `${ratio.toFixed(2)}x (${ratio <= 1 ? "met" : "MISSED"})`;
}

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

/** A signed-up account with 150 more activities and one of them running. */
async function seed(origin) {
  const { token: captcha } = await api(origin, "captcha/token/");
  const password = "correct horse battery staple";
  const signup = await api(origin, "auth/signup/", {
    method: "POST",
    body: {
      email: `bench-${Date.now()}@example.test`,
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
  const areas = await api(origin, "areas/", { token });
  const areaList = Array.isArray(areas) ? areas : areas.results;
  let last = null;
  for (let i = 0; i < ACTIVITIES; i += 1) {
    const area = areaList[i % areaList.length];
    last = await api(origin, "activities/", {
      token,
      method: "POST",
      body: {
        name: `Bench activity ${String(i + 1).padStart(3, "0")}`,
        icon: i % 3 === 0 ? "icon:running" : i % 3 === 1 ? "📚" : null,
        icon_color: i % 3 === 0 ? "#3b82f6" : null,
        parent_id: null,
        trackable: true,
        assignments: area ? [{ area_id: area.id, percentage: 100 }] : [],
        goal:
          i % 4 === 0
            ? { goalType: "minimum", targetMinutes: 60, periodType: "daily" }
            : null,
      },
    });
  }
  await api(origin, "time-tracking/start/", {
    token,
    method: "POST",
    body: { activity_id: last.id },
  });
  return { token, refresh: signup.tokens.refresh, user };
}

/** First-load scripts of the track route: the entry, the route's chunks and what they import. */
async function routeScriptSizes(siteDir) {
  const manifest = JSON.parse(
    await readFile(join(siteDir, ".vite/manifest.json"), "utf8"),
  );
  const files = new Set();
  const visit = (key) => {
    const chunk = manifest[key];
    if (!chunk || files.has(chunk.file)) return;
    files.add(chunk.file);
    for (const child of chunk.imports ?? []) visit(child);
  };
  visit("index.html");
  for (const key of Object.keys(manifest)) {
    if (/app\/track\/(page|track-screen)\.tsx$/.test(key)) visit(key);
  }
  let raw = 0;
  let gzip = 0;
  let brotli = 0;
  for (const file of files) {
    if (!file.endsWith(".js")) continue;
    const bytes = await readFile(join(siteDir, file));
    raw += bytes.length;
    gzip += gzipSync(bytes, { level: 9 }).length;
    brotli += brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
    }).length;
  }
  return {
    files: [...files].filter((file) => file.endsWith(".js")).length,
    raw,
    gzip,
    brotli,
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
// The garbage the ticks leave is collected on the main thread too.
const GC = new Set(["MinorGC", "MajorGC"]);
const KINDS = { scripting: SCRIPTING, layout: LAYOUT, paint: PAINT, gc: GC };

/**
 * Sums top-level renderer-main-thread time by kind (nested events are not counted twice). The
 * time is the thread's own CPU time where the trace has it: the wall time of a task also holds
 * the moments the thread waited for a core, which on a shared machine is other programs' work.
 */
function traceTotals(trace) {
  const events = trace.traceEvents ?? trace;
  const main = events.find(
    (event) =>
      event.name === "thread_name" && event.args?.name === "CrRendererMain",
  );
  const totals = { scripting: 0, layout: 0, paint: 0, gc: 0 };
  const spans = events
    .filter(
      (event) =>
        event.ph === "X" &&
        (!main || (event.pid === main.pid && event.tid === main.tid)),
    )
    .sort((a, b) => a.ts - b.ts);
  const open = { scripting: 0, layout: 0, paint: 0, gc: 0 };
  for (const event of spans) {
    const kind = Object.keys(KINDS).find((name) => KINDS[name].has(event.name));
    if (!kind || event.ts < open[kind]) continue;
    totals[kind] += (event.tdur ?? event.dur ?? 0) / 1000;
    open[kind] = event.ts + (event.dur ?? 0);
  }
  return totals;
}

async function measureView(browser, origin, session, view, still) {
  const context = await browser.newContext({
    viewport: { width: 1400, height: 900 },
  });
  const page = await context.newPage();
  await page.addInitScript(COMMIT_COUNTER);
  await page.goto(`${origin}/macos`);
  await page.evaluate(
    ({ session, view }) => {
      localStorage.setItem("access_token", session.token);
      localStorage.setItem("refresh_token", session.refresh);
      localStorage.setItem("user_data", JSON.stringify(session.user));
      localStorage.setItem("activities-view-mode", view);
    },
    { session, view },
  );
  await page.goto(`${origin}/track`);
  const running = page
    .locator('[data-slot="activities-view"] [data-running="true"]')
    .first();
  await running.waitFor({ timeout: 30_000 });
  // The running item is the last of the 150, below the fold; a person watches it on screen, and
  // an engine may skip drawing what is out of view, so it is measured in view.
  // A list may still be redrawn from a reload here, so the item is looked up as it scrolls.
  await page.waitForTimeout(1_000);
  await page.evaluate(() =>
    document
      .querySelector('[data-slot="activities-view"] [data-running="true"]')
      ?.scrollIntoView({ block: "center" }),
  );
  // Without the decorative animations (ping, pulse, wave, bubbles) only the tick's own work
  // is left on the main thread.
  if (still) {
    await page.addStyleTag({
      content:
        "*, *::before, *::after { animation: none !important; transition: none !important; }",
    });
  }
  await page.waitForTimeout(2_500);
  await browser.startTracing(page, {
    categories: ["devtools.timeline", "disabled-by-default-devtools.timeline"],
  });
  await page.waitForTimeout(TRACE_MS);
  const buffer = await browser.stopTracing();
  await page.evaluate(() => window.__countCommits());
  await page.waitForTimeout(COUNT_MS);
  const commits = await page.evaluate(() => window.__commits);
  await context.close();

  const totals = traceTotals(JSON.parse(buffer.toString("utf8")));
  const ticks = Math.max(1, commits.length);
  const perTick =
    (totals.scripting + totals.layout + totals.paint + totals.gc) /
    (TRACE_MS / 1000);
  const rendered = commits.map((commit) => commit.names.length);
  const names = [...new Set(commits.flatMap((commit) => commit.names))];
  return {
    view,
    still,
    ticks,
    perTick,
    totals,
    maxRendered: Math.max(0, ...rendered),
    names,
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
        "--manifest",
        "--logLevel",
        "error",
      ],
      {
        ...process.env,
        NODE_ENV: "production",
        VITE_API_BASE_URL: `${origin}/api/`,
      },
    );
    const size = await routeScriptSizes(siteDir);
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
    const results = [];
    for (const still of [true, false]) {
      for (const view of VIEWS) {
        results.push(await measureView(browser, origin, session, view, still));
      }
    }
    for (const r of results) {
      console.log(
        `track tick (${r.view}, ${ACTIVITIES} activities, 1 running, ` +
          `${r.still ? "animations off" : "animations on"}): ` +
          `${r.perTick.toFixed(2)} ms main thread per second (scripting ${(r.totals.scripting / 10).toFixed(2)}, ` +
          `layout ${(r.totals.layout / 10).toFixed(2)}, paint ${(r.totals.paint / 10).toFixed(2)}, ` +
          `gc ${(r.totals.gc / 10).toFixed(2)}); ` +
          `${r.ticks} commits, at most ${r.maxRendered} components re-rendered per commit`,
      );
      const budget = r.still ? TICK_BUDGET_STILL_MS : TICK_BUDGET_ANIMATED_MS;
      console.log(
        `track tick ${r.view} (main thread per second, ${r.still ? "animations off" : "animations on"}) / ${budget} ms budget: ` +
          verdict(r.perTick / budget),
      );
    }
    console.log(
      `track route first-load scripts: ${size.files} files, ${(size.raw / 1024).toFixed(1)} KiB raw, ` +
        `${(size.gzip / 1024).toFixed(1)} KiB gzip, ${(size.brotli / 1024).toFixed(1)} KiB brotli`,
    );
    console.log(
      `track route first-load scripts (brotli) / ${FIRST_LOAD_BUDGET_KIB} KiB budget: ` +
        verdict(size.brotli / 1024 / FIRST_LOAD_BUDGET_KIB),
    );
  } finally {
    await browser?.close();
    child.kill("SIGTERM");
    await rm(dataDir, { recursive: true, force: true });
    await rm(siteDir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`track-tick: ${error.message}`);
  process.exit(1);
});
