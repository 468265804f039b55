/**
 * Full page loads. Kept behind one object so that session handling can be exercised without a
 * real navigation (jsdom cannot perform one).
 */
export const pageLocation = {
  /** The path of the current page, for example "/track". */
  path(): string {
    return window.location.pathname;
  },

  /** Loads `path` in place of the current page, leaving no history entry. */
  replace(path: string): void {
    window.location.replace(path);
  },

  /** Loads `path` as a new page. */
  assign(path: string): void {
    window.location.href = path;
  },
};
