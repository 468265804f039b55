import { CircleAlert, CircleCheck, Info, X } from 'lucide-react';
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

import { cn } from '@/components/ui/cn';
import { setToastSink, type ToastVariant } from '@/core/toast-sink';

export type { ToastVariant };

export const DEFAULT_TOAST_TIMEOUT_MS = 4_000;

export interface Toast {
  /** The time it was shown in milliseconds, plus a random fraction so two in one millisecond differ. */
  id: number;
  message: string;
  variant: ToastVariant;
  timeoutMs: number;
}

export interface ToastContextValue {
  showToast(message: string, variant?: ToastVariant, timeoutMs?: number): void;
  dismissToast(id: number): void;
}

const ToastContext = createContext<ToastContextValue | null>(null);

/** Holds the page's toasts and draws them at the top right, oldest first. */
export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());

  const dismissToast = useCallback((id: number) => {
    const timer = timers.current.get(id);
    if (timer !== undefined) clearTimeout(timer);
    timers.current.delete(id);
    setToasts((list) => list.filter((toast) => toast.id !== id));
  }, []);

  const showToast = useCallback(
    (message: string, variant: ToastVariant = 'info', timeoutMs = DEFAULT_TOAST_TIMEOUT_MS) => {
      const toast: Toast = { id: Date.now() + Math.random(), message, variant, timeoutMs };
      setToasts((list) => [...list, toast]);
      timers.current.set(
        toast.id,
        setTimeout(() => dismissToast(toast.id), timeoutMs),
      );
    },
    [dismissToast],
  );

  // The stores announce their outcomes through the sink; this host shows them.
  useEffect(() => setToastSink((message, variant) => showToast(message, variant)), [showToast]);

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending.values()) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const value = useMemo(() => ({ showToast, dismissToast }), [showToast, dismissToast]);

  return (
    <ToastContext.Provider value={value}>
      {children}
      <Toaster toasts={toasts} onDismiss={dismissToast} />
    </ToastContext.Provider>
  );
}

export function useToast(): ToastContextValue {
  const value = useContext(ToastContext);
  if (!value) throw new Error('useToast must be used within ToastProvider');
  return value;
}

const VARIANT_STYLES: Record<ToastVariant, { className: string; icon: typeof Info }> = {
  error: {
    className:
      'border-red-200 bg-red-50 text-red-900 dark:border-red-900/60 dark:bg-red-950/90 dark:text-red-100 [&_[data-icon]]:text-red-600 dark:[&_[data-icon]]:text-red-400',
    icon: CircleAlert,
  },
  success: {
    className:
      'border-emerald-200 bg-emerald-50 text-emerald-900 dark:border-emerald-900/60 dark:bg-emerald-950/90 dark:text-emerald-100 [&_[data-icon]]:text-emerald-600 dark:[&_[data-icon]]:text-emerald-400',
    icon: CircleCheck,
  },
  info: {
    className:
      'border-zinc-200 bg-zinc-100 text-zinc-900 dark:border-zinc-700/70 dark:bg-zinc-800/95 dark:text-zinc-100 [&_[data-icon]]:text-zinc-500 dark:[&_[data-icon]]:text-zinc-400',
    icon: Info,
  },
};

function Toaster({ toasts, onDismiss }: { toasts: Toast[]; onDismiss(id: number): void }) {
  return (
    <div className="pointer-events-none fixed top-4 right-4 z-[100] flex w-[min(380px,calc(100vw-2rem))] flex-col gap-2">
      {toasts.map((toast) => {
        const { className, icon: Icon } = VARIANT_STYLES[toast.variant];
        return (
          <div
            key={toast.id}
            role="alert"
            data-variant={toast.variant}
            className={cn(
              'pointer-events-auto flex animate-toast-in items-start gap-3 rounded-xl border px-4 py-3 text-sm shadow-lg shadow-black/10 backdrop-blur-sm dark:shadow-black/40',
              className,
            )}
          >
            <Icon data-icon="" className="mt-0.5 size-4 shrink-0" aria-hidden="true" />
            <p className="min-w-0 flex-1 leading-5 font-medium break-words">{toast.message}</p>
            <button
              type="button"
              aria-label="Dismiss"
              onClick={() => onDismiss(toast.id)}
              className="-m-1 inline-flex size-6 shrink-0 cursor-pointer items-center justify-center rounded-md opacity-60 transition-opacity outline-none hover:opacity-100 focus-visible:ring-2 focus-visible:ring-ring/50"
            >
              <X className="size-3.5" aria-hidden="true" />
            </button>
          </div>
        );
      })}
    </div>
  );
}
