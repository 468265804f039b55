import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';

export interface DialogRegistry {
  /** Records an open dialog and how to close it. */
  registerDialog(id: string, close: () => void): void;
  unregisterDialog(id: string): void;
  /** Closes the dialog registered last that is still open; false when none is. */
  closeTopDialog(): boolean;
  /** A fresh id of the form "dialog-<n>". */
  nextDialogId(): string;
}

const DialogRegistryContext = createContext<DialogRegistry | null>(null);

/**
 * Keeps the open modal dialogs in the order they opened, so that a single "back" action can
 * close the one on top.
 */
export function DialogProvider({ children }: { children: ReactNode }) {
  // Insertion order is opening order; a Map keeps it and forgets ids cheaply.
  const open = useRef(new Map<string, () => void>());
  const counter = useRef(0);

  const registerDialog = useCallback((id: string, close: () => void) => {
    open.current.delete(id);
    open.current.set(id, close);
  }, []);

  const unregisterDialog = useCallback((id: string) => {
    open.current.delete(id);
  }, []);

  const closeTopDialog = useCallback(() => {
    const ids = [...open.current.keys()];
    const top = ids[ids.length - 1];
    if (top === undefined) return false;
    const close = open.current.get(top);
    open.current.delete(top);
    close?.();
    return true;
  }, []);

  const nextDialogId = useCallback(() => {
    counter.current += 1;
    return `dialog-${counter.current}`;
  }, []);

  const value = useMemo(
    () => ({ registerDialog, unregisterDialog, closeTopDialog, nextDialogId }),
    [registerDialog, unregisterDialog, closeTopDialog, nextDialogId],
  );
  return <DialogRegistryContext.Provider value={value}>{children}</DialogRegistryContext.Provider>;
}

/** The registry of the page; null outside a `DialogProvider` (a component shown on its own). */
export function useDialogRegistry(): DialogRegistry | null {
  return useContext(DialogRegistryContext);
}

/** Registers the dialog under a fresh id for as long as `open` is true. */
export function useDialogRegistration(open: boolean, close: () => void): void {
  const registry = useDialogRegistry();
  const latestClose = useRef(close);
  useEffect(() => {
    latestClose.current = close;
  });

  useEffect(() => {
    if (!open || !registry) return;
    const id = registry.nextDialogId();
    registry.registerDialog(id, () => latestClose.current());
    return () => registry.unregisterDialog(id);
  }, [open, registry]);
}

/**
 * Open state that a parent may control (`open` + `onOpenChange`) or leave to the component
 * (`defaultOpen`).
 */
export function useOpenState(
  openProp: boolean | undefined,
  defaultOpen: boolean | undefined,
  onOpenChange: ((open: boolean) => void) | undefined,
): [boolean, (open: boolean) => void] {
  const [own, setOwn] = useState(defaultOpen ?? false);
  const controlled = openProp !== undefined;
  const latest = useRef(onOpenChange);
  useEffect(() => {
    latest.current = onOpenChange;
  });
  const setOpen = useCallback(
    (next: boolean) => {
      if (!controlled) setOwn(next);
      latest.current?.(next);
    },
    [controlled],
  );
  return [controlled ? openProp : own, setOpen];
}
