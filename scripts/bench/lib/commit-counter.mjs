// Shared by the benchmark drivers: injected into the page before its scripts run (Playwright's
// `addInitScript`), so it must stay self-contained.
// Counts, per React commit, the function and class components that rendered in it. A fiber
// that was not touched keeps its object; one that was cloned without rendering keeps its props
// and state; everything else rendered.
// NOTE: the count walks every fiber of the page on each commit, which costs about as much as the
// tick itself, so it is switched on only outside the traced window (`window.__countCommits()`
// starts it from the tree as it stands).
export const COMMIT_COUNTER = () => {
  const COMPONENT_TAGS = new Set([0, 1, 11, 14, 15]);
  window.__commits = [];
  let seen = new WeakSet();
  let counting = false;
  let lastRoot = null;
  const walk = (root, record) => {
    const next = new WeakSet();
    const names = [];
    const stack = [root.current];
    while (stack.length > 0) {
      const fiber = stack.pop();
      next.add(fiber);
      if (record && COMPONENT_TAGS.has(fiber.tag) && !seen.has(fiber)) {
        const previous = fiber.alternate;
        if (
          !previous ||
          previous.memoizedProps !== fiber.memoizedProps ||
          previous.memoizedState !== fiber.memoizedState
        ) {
          const type = fiber.type?.type ?? fiber.type?.render ?? fiber.type;
          names.push(type?.displayName ?? type?.name ?? "anonymous");
        }
      }
      if (fiber.sibling) stack.push(fiber.sibling);
      if (fiber.child) stack.push(fiber.child);
    }
    seen = next;
    return names;
  };
  window.__countCommits = () => {
    if (lastRoot) walk(lastRoot, false);
    window.__commits = [];
    counting = true;
  };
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
      lastRoot = root;
      if (!counting) return;
      window.__commits.push({ at: performance.now(), names: walk(root, true) });
    },
  };
};
