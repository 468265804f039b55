/** A wait for a frame gives up after this long, since a hidden window draws none. */
export const FRAME_FALLBACK_MS = 50;

/**
 * Runs `step` in a task after the next frame has been drawn, or after `FRAME_FALLBACK_MS` when no
 * frame comes; returns the cancel function. Work that must not hold back the frame showing what
 * was just drawn (the rows below the fold, say) waits for it this way.
 */
export function afterNextFrame(step: () => void): () => void {
  let timer = 0;
  let frame = 0;
  const run = () => {
    window.clearTimeout(timer);
    window.cancelAnimationFrame(frame);
    step();
  };
  // The task posted from the frame callback runs once that frame's layout and paint are done.
  frame = window.requestAnimationFrame(() => {
    window.clearTimeout(timer);
    timer = window.setTimeout(run, 0);
  });
  timer = window.setTimeout(run, FRAME_FALLBACK_MS);
  return () => {
    window.clearTimeout(timer);
    window.cancelAnimationFrame(frame);
  };
}
