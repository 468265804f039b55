#!/usr/bin/env node
/**
 * The activities settings screen with a tree of 500 activities ten levels deep (production
 * export, real velmora-server on loopback, Chromium): the first render of the tree once its
 * data has arrived, the main-thread tasks and the components React re-renders while a row is
 * dragged across the tree, and how long the activity form takes to open. Prints figures only;
 * judges nothing. Targets (issue 17): first render under 300 ms; no task over 50 ms during a
 * drag and only the moving rows re-rendered; the form open in under 100 ms.
 */
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { mkdtemp, rm } from "node:fs/promises";
import { loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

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

const ACTIVITIES = 500;
const LEVELS = 10;
const RUNS = 5;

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

/**
 * An account whose sample activities are gone and 500 others stand in a tree: a chain through
 * all ten levels first, then each further activity under an earlier one (a fixed pseudo-random
 * choice) that is less than ten levels deep.
 */
async function seed(origin) {
  const { token: captcha } = await api(origin, "captcha/token/");
  const password = "correct horse battery staple";
  const signup = await api(origin, "auth/signup/", {
    method: "POST",
    body: {
      email: `bench-tree-${Date.now()}@example.test`,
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
    body: { onboarding_completed: true, activity_form_tour_completed: true },
  });
  const existing = await api(origin, "activities/", { token });
  for (const activity of Array.isArray(existing)
    ? existing
    : existing.results) {
    await api(origin, `activities/${activity.id}/?force=true`, {
      token,
      method: "DELETE",
    }).catch(() => undefined);
  }
  const areas = await api(origin, "areas/", { token });
  const areaList = Array.isArray(areas) ? areas : areas.results;
  let state = 12345;
  const random = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
  const nodes = [];
  for (let i = 0; i < ACTIVITIES; i += 1) {
    let parent = null;
    if (i > 0 && i < LEVELS) parent = nodes[i - 1];
    else if (i >= LEVELS && i % 25 !== 0) {
      const candidates = nodes.filter((node) => node.depth < LEVELS - 1);
      parent = candidates[Math.floor(random() * candidates.length)];
    }
    const a = areaList[i % areaList.length];
    const b = areaList[(i + 1) % areaList.length];
    const created = await api(origin, "activities/", {
      token,
      method: "POST",
      body: {
        name: `Tree activity ${String(i + 1).padStart(3, "0")}`,
        icon: i % 3 === 0 ? "icon:book" : i % 3 === 1 ? "🎾" : null,
        icon_color: i % 3 === 0 ? "#3b82f6" : null,
        parent_id: parent ? parent.id : null,
        trackable: true,
        assignments:
          i % 2 === 0
            ? [
                { area_id: a.id, percentage: 60 },
                { area_id: b.id, percentage: 40 },
              ]
            : [{ area_id: a.id, percentage: 100 }],
        goal:
          i % 5 === 0
            ? {
                goalType: "minimum",
                targetMinutes: 90,
                periodType: "weekly",
                customSchedule: {
                  type: "weekly",
                  schedule: { monday: 45, friday: 45 },
                },
              }
            : i % 5 === 1
              ? { goalType: "maximum", targetMinutes: 30, periodType: "daily" }
              : null,
      },
    });
    nodes.push({ id: created.id, depth: parent ? parent.depth + 1 : 0 });
  }
  return {
    token,
    refresh: signup.tokens.refresh,
    user,
    maxDepth: Math.max(...nodes.map((n) => n.depth)),
  };
}

// Every task of the main thread over 50 ms.
const LONG_TASKS = () => {
  window.__commits = [];
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      window.__longTasks.push({
        start: entry.startTime,
        duration: entry.duration,
      });
    }
  }).observe({ type: "longtask", buffered: true });
};

// Per React commit, the components that rendered in it (as in track-tick.mjs). It walks every
// fiber of each commit, itself main-thread time, so tasks are timed in passes without it.
const COMMIT_COUNTER = () => {
  const COMPONENT_TAGS = new Set([0, 1, 11, 14, 15]);
  let seen = new WeakSet();
  window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject(renderer) {
      this.renderers.set(1, renderer);
      return 1;
    },
    checkDCE() {},
    onScheduleFiberRoot() {},
    onCommitFiberUnmount() {},
    onPostCommitFiberRoot() {},
    onCommitFiberRoot(_id, root) {
      const next = new WeakSet();
      const names = [];
      const rows = [];
      const stack = [root.current];
      while (stack.length > 0) {
        const fiber = stack.pop();
        next.add(fiber);
        if (COMPONENT_TAGS.has(fiber.tag) && !seen.has(fiber)) {
          const previous = fiber.alternate;
          if (
            !previous ||
            previous.memoizedProps !== fiber.memoizedProps ||
            previous.memoizedState !== fiber.memoizedState
          ) {
            // Memo components keep their given name on the outer object.
            const outer = fiber.elementType ?? fiber.type;
            const type = fiber.type?.type ?? fiber.type?.render ?? fiber.type;
            const name =
              outer?.displayName ??
              type?.displayName ??
              type?.name ??
              "anonymous";
            names.push(name);
            // Which activity a re-rendered tree row shows.
            if (name === "TreeRow")
              rows.push(fiber.memoizedProps?.activity?.id);
          }
        }
        if (fiber.sibling) stack.push(fiber.sibling);
        if (fiber.child) stack.push(fiber.child);
      }
      seen = next;
      window.__commits.push({ at: performance.now(), names, rows });
    },
  };
};

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

async function openScreen(browser, origin, session, countCommits = true) {
  const context = await browser.newContext({
    viewport: { width: 1400, height: 900 },
  });
  const page = await context.newPage();
  await page.addInitScript(LONG_TASKS);
  if (countCommits) await page.addInitScript(COMMIT_COUNTER);
  await page.goto(`${origin}/macos`);
  await page.evaluate((session) => {
    localStorage.setItem("access_token", session.token);
    localStorage.setItem("refresh_token", session.refresh);
    localStorage.setItem("user_data", JSON.stringify(session.user));
  }, session);
  await page.goto(`${origin}/settings/activities`);
  await page.waitForFunction(
    (count) =>
      document.querySelectorAll("li[data-activity-id]").length >= count,
    ACTIVITIES,
    { timeout: 60_000, polling: "raf" },
  );
  return { context, page };
}

// When the tree's rows first all stand in the document (right after React's commit), and the
// start of the next frame after that (when it can be painted).
const ROWS_WATCH = (count) => {
  window.__rowsAt = null;
  window.__rowsFrameAt = null;
  window.__firstRowsAt = null;
  window.__firstRowsFrameAt = null;
  new MutationObserver((_records, observer) => {
    const rows = document.querySelectorAll("li[data-activity-id]").length;
    if (rows > 0 && window.__firstRowsAt === null) {
      window.__firstRowsAt = performance.now();
      requestAnimationFrame(
        () => (window.__firstRowsFrameAt = performance.now()),
      );
    }
    if (rows < count) return;
    window.__rowsAt = performance.now();
    requestAnimationFrame(() => (window.__rowsFrameAt = performance.now()));
    observer.disconnect();
  }).observe(document, { childList: true, subtree: true });
};

/** From the last of the activity and area answers to the 500 rows committed and framed. */
async function firstRender(browser, origin, session) {
  const context = await browser.newContext({
    viewport: { width: 1400, height: 900 },
  });
  const page = await context.newPage();
  await page.addInitScript(LONG_TASKS);
  await page.addInitScript(ROWS_WATCH, ACTIVITIES);
  await page.goto(`${origin}/macos`);
  await page.evaluate((session) => {
    localStorage.setItem("access_token", session.token);
    localStorage.setItem("refresh_token", session.refresh);
    localStorage.setItem("user_data", JSON.stringify(session.user));
  }, session);
  await page.goto(`${origin}/settings/activities`);
  await page.waitForFunction(() => window.__rowsFrameAt !== null, null, {
    timeout: 60_000,
  });
  const figures = await page.evaluate(() => {
    const resources = performance
      .getEntriesByType("resource")
      .filter((entry) => /\/api\/(activities|areas)\/$/.test(entry.name));
    const dataReady = Math.max(...resources.map((entry) => entry.responseEnd));
    const longest = Math.max(
      0,
      ...window.__longTasks
        .filter((t) => t.start + t.duration >= dataReady)
        .map((t) => t.duration),
    );
    return {
      firstRows: document.querySelectorAll("li[data-activity-id]").length,
      toFirstFrame: window.__firstRowsFrameAt - dataReady,
      toCommit: window.__rowsAt - dataReady,
      toFrame: window.__rowsFrameAt - dataReady,
      longest,
    };
  });
  await context.close();
  return figures;
}

/**
 * Drags a row down across 40 rows and back, with sideways moves, in 120 pointer steps, and
 * drops it. The commits are told apart by time: the first after the press opens the drag, the
 * rest until the release follow the pointer, and those after it drop the row and take the
 * service's answer.
 */
async function drag(browser, origin, session, countCommits) {
  const { context, page } = await openScreen(
    browser,
    origin,
    session,
    countCommits,
  );
  const row = page.locator("li[data-activity-id]").nth(12);
  const draggedId = Number(await row.getAttribute("data-activity-id"));
  const handle = row.locator("[data-drag-handle]");
  const box = await handle.boundingBox();
  await page.waitForTimeout(500);
  await page.evaluate(() => {
    window.__commits = [];
    window.__longTasks = [];
  });
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  const started = await page.evaluate(() => performance.now());
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let step = 1; step <= 120; step += 1) {
    const phase = step <= 60 ? step : 120 - step;
    await page.mouse.move(x + ((step % 20) - 10) * 6, y + phase * 32);
  }
  await page.mouse.move(x + 40, y + 48 * 3);
  await page.waitForTimeout(100);
  const released = await page.evaluate(() => performance.now());
  await page.mouse.up();
  // The reorder answer from the service on loopback arrives well within this.
  await page.waitForTimeout(500);
  const figures = await page.evaluate(
    ({ started, released, draggedId }) => {
      const commits = window.__commits.filter((c) => c.at >= started);
      const before = commits.filter((c) => c.at < released);
      const [opening, ...moving] = before;
      const dropping = commits.filter((c) => c.at >= released);
      const distinct = (list) => [...new Set(list.flatMap((c) => c.rows))];
      return {
        commits: commits.length,
        movingCommits: moving.length,
        maxComponents: Math.max(0, ...moving.map((c) => c.names.length)),
        maxRowsDuring: Math.max(0, ...moving.map((c) => c.rows.length)),
        otherRowsDuring: distinct(moving).filter((id) => id !== draggedId)
          .length,
        rowsAtStart: opening?.rows.length ?? 0,
        rowsAtDrop: dropping.reduce((sum, c) => sum + c.rows.length, 0),
        distinctRowsAtDrop: distinct(dropping).length,
        names: [...new Set(moving.flatMap((c) => c.names))],
        longTasks: window.__longTasks
          .filter((t) => t.start >= started)
          .map((t) => ({
            duration: Math.round(t.duration),
            phase: t.start >= released ? "drop" : "move",
          })),
      };
    },
    { started, released, draggedId },
  );
  await context.close();
  return figures;
}

/** Clicks "Add New Activity" (and a row's "Edit") and waits for the dialog's next frame. */
async function formOpen(browser, origin, session) {
  const { context, page } = await openScreen(browser, origin, session, false);
  const timings = { create: [], edit: [] };
  const measure = async (press) => {
    await page.evaluate(() => {
      window.__pressAt = null;
      window.addEventListener(
        "pointerdown",
        () => (window.__pressAt = performance.now()),
        {
          capture: true,
          once: true,
        },
      );
    });
    await press();
    const elapsed = await page.evaluate(
      () =>
        new Promise((done) => {
          const check = () => {
            if (document.querySelector('[data-slot="activity-form"]')) {
              requestAnimationFrame(() =>
                done(performance.now() - window.__pressAt),
              );
            } else requestAnimationFrame(check);
          };
          check();
        }),
    );
    await page.keyboard.press("Escape");
    await page.waitForFunction(
      () => !document.querySelector('[data-slot="activity-form"]'),
    );
    await page.waitForTimeout(200);
    return elapsed;
  };
  for (let i = 0; i < RUNS; i += 1) {
    timings.create.push(
      await measure(() => page.getByTestId("add-activity-button").click()),
    );
  }
  for (let i = 0; i < RUNS; i += 1) {
    const row = page.locator("li[data-activity-id]").nth(3 + i);
    await row.locator('button[aria-label^="Actions for"]').click();
    timings.edit.push(
      await measure(() => page.getByRole("menuitem", { name: "Edit" }).click()),
    );
  }
  await context.close();
  return timings;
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
    const renders = [];
    for (let i = 0; i < RUNS; i += 1)
      renders.push(await firstRender(browser, origin, session));
    const toCommit = renders.map((r) => r.toCommit);
    console.log(
      `activities tree first render (${ACTIVITIES} activities, ${session.maxDepth + 1} levels): ` +
        `data to all rows committed median ${median(toCommit).toFixed(1)} ms, worst ${Math.max(...toCommit).toFixed(1)} ms; ` +
        `to the next frame median ${median(renders.map((r) => r.toFrame)).toFixed(1)} ms (${RUNS} loads); ` +
        `longest task after the data ${Math.max(...renders.map((r) => r.longest)).toFixed(0)} ms`,
    );
    const toFirstFrame = renders.map((r) => r.toFirstFrame);
    console.log(
      `activities tree first frame with rows: data to the frame after the first rows committed median ${median(toFirstFrame).toFixed(1)} ms, worst ${Math.max(...toFirstFrame).toFixed(1)} ms`,
    );
    console.log(
      `activities tree first frame / 300 ms target: ${(median(toFirstFrame) / 300).toFixed(2)}x; all rows / 300 ms: ${(median(toCommit) / 300).toFixed(2)}x`,
    );

    const dragged = await drag(browser, origin, session, true);
    const timed = await drag(browser, origin, session, false);
    const tasks = (phase) =>
      timed.longTasks.filter((t) => t.phase === phase).map((t) => t.duration);
    const listed = (list) => (list.length ? list.join(", ") + " ms" : "none");
    console.log(
      `activities tree drag (120 pointer steps over 40 rows): ${dragged.commits} commits, ` +
        `${dragged.movingCommits} while moving; rows re-rendered per commit while moving at most ${dragged.maxRowsDuring}, ` +
        `rows other than the dragged one re-rendered while moving: ${dragged.otherRowsDuring} ` +
        `(${dragged.rowsAtStart} when the drag opened); components per commit at most ${dragged.maxComponents}`,
    );
    console.log(
      `activities tree drop and reorder answer: ${dragged.rowsAtDrop} row renders of ${dragged.distinctRowsAtDrop} rows (of ${ACTIVITIES})`,
    );
    console.log(
      `activities tree drag tasks over 50 ms: while moving ${listed(tasks("move"))}; drop and answer ${listed(tasks("drop"))}`,
    );
    console.log(
      `activities tree drag, components seen re-rendering while moving: ${dragged.names.join(", ")}`,
    );
    const longestDragTask = Math.max(
      0,
      ...timed.longTasks.map((t) => t.duration),
    );
    console.log(
      `activities tree drag longest task / 50 ms target: ${(longestDragTask / 50).toFixed(2)}x; ` +
        `only the dragged row re-rendered while moving: ${dragged.otherRowsDuring === 0 ? "yes" : "no"}`,
    );

    const opened = await formOpen(browser, origin, session);
    console.log(
      `activity form open (press to next frame): create median ${median(opened.create).toFixed(1)} ms, ` +
        `worst ${Math.max(...opened.create).toFixed(1)} ms; edit median ${median(opened.edit).toFixed(1)} ms, ` +
        `worst ${Math.max(...opened.edit).toFixed(1)} ms (${RUNS} each)`,
    );
    console.log(
      `activity form open / 100 ms target: ${(median(opened.create) / 100).toFixed(2)}x`,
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
  console.error(`activities-tree: ${error.message}`);
  process.exit(1);
});
