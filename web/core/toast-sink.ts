/**
 * Where the stores send their toasts. The frame's toast host registers itself here; until it
 * does (or in tests without one) toasts are dropped, which never affects the outcome of a call.
 */

export type ToastVariant = 'info' | 'success' | 'error';

export type ToastSink = (message: string, variant: ToastVariant) => void;

let sink: ToastSink | null = null;

/** Registers the toast host; pass null to unregister. Returns a function that unregisters it. */
export function setToastSink(next: ToastSink | null): () => void {
  sink = next;
  return () => {
    if (sink === next) sink = null;
  };
}

export function showToast(message: string, variant: ToastVariant): void {
  sink?.(message, variant);
}
