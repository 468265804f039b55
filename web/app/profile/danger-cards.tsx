import { ChevronDown } from 'lucide-react';
import { useEffect, useId, useState, type ReactNode } from 'react';

import { Button } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import { Input } from '@/components/ui/input';
import { Spinner } from '@/components/ui/spinner';
import { isSessionExpiredError } from '@/core/api-client';

export const CONFIRMATION_WORD = 'delete';
export const CLEARED_CLOSE_MS = 2_000;

/** Only the word itself, exactly: no capital letters, no spaces around it. */
export function isConfirmed(typed: string): boolean {
  return typed === CONFIRMATION_WORD;
}

function Word() {
  return <code className="rounded bg-muted px-1 py-0.5 font-mono text-[0.85em]">delete</code>;
}

interface DangerCardProps {
  title: string;
  description: string;
  /** The warning above the field. */
  warning: ReactNode;
  action: string;
  runningLabel: string;
  fallbackError: string;
  /** Runs the operation; resolves with a success message to show, or nothing. */
  run(): Promise<string | undefined>;
  tourTarget?: string;
}

/** A red card that opens to a typed confirmation before its one destructive button. */
function DangerCard({
  title,
  description,
  warning,
  action,
  runningLabel,
  fallbackError,
  run,
  tourTarget,
}: DangerCardProps) {
  const [open, setOpen] = useState(false);
  const [typed, setTyped] = useState('');
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const fieldId = useId();
  const panelId = useId();

  useEffect(() => {
    if (success === null) return;
    const timer = window.setTimeout(() => {
      setOpen(false);
      setSuccess(null);
    }, CLEARED_CLOSE_MS);
    return () => window.clearTimeout(timer);
  }, [success]);

  const toggle = () => {
    setOpen((value) => !value);
    setTyped('');
    setError(null);
    setSuccess(null);
  };

  const confirm = async () => {
    if (!isConfirmed(typed) || running) return;
    setRunning(true);
    setError(null);
    try {
      const message = await run();
      setTyped('');
      if (message) setSuccess(message);
    } catch (failure) {
      if (!isSessionExpiredError(failure)) {
        setError(
          failure instanceof Error && failure.message !== '' ? failure.message : fallbackError,
        );
      }
    } finally {
      setRunning(false);
    }
  };

  return (
    <section
      data-tour={tourTarget}
      aria-label={title}
      className="rounded-2xl border border-red-300 bg-card shadow-sm dark:border-red-900/70"
    >
      <button
        type="button"
        aria-expanded={open}
        aria-controls={panelId}
        onClick={toggle}
        className="flex w-full items-center gap-3 rounded-2xl px-5 py-4 text-left outline-none hover:bg-red-50/60 focus-visible:ring-[3px] focus-visible:ring-destructive/40 dark:hover:bg-red-950/20"
      >
        <span className="flex flex-1 flex-col gap-0.5">
          <span className="text-sm font-semibold text-red-700 dark:text-red-400">{title}</span>
          <span className="text-sm text-muted-foreground">{description}</span>
        </span>
        <ChevronDown
          aria-hidden="true"
          className={cn('size-4 text-muted-foreground transition-transform', open && 'rotate-180')}
        />
      </button>
      {open ? (
        <div
          id={panelId}
          className="flex flex-col gap-3 border-t border-red-200 px-5 py-4 dark:border-red-900/50"
        >
          <label htmlFor={fieldId} className="text-sm text-foreground">
            {warning}
          </label>
          <Input
            id={fieldId}
            value={typed}
            placeholder={`Type "${CONFIRMATION_WORD}" to confirm`}
            autoComplete="off"
            autoCorrect="off"
            autoCapitalize="off"
            spellCheck={false}
            disabled={running}
            onChange={(e) => {
              setTyped(e.target.value);
              setError(null);
            }}
          />
          {error ? (
            <p role="alert" className="text-sm text-red-600 dark:text-red-400">
              {error}
            </p>
          ) : null}
          {success ? (
            <p role="status" className="text-sm text-green-700 dark:text-green-400">
              {success}
            </p>
          ) : null}
          <Button
            variant="destructive"
            className="self-start"
            disabled={!isConfirmed(typed) || running}
            onClick={() => void confirm()}
          >
            {running ? (
              <>
                <Spinner />
                {runningLabel}
              </>
            ) : (
              action
            )}
          </Button>
        </div>
      ) : null}
    </section>
  );
}

export function ClearDataCard({ clear }: { clear(): Promise<void> }) {
  return (
    <DangerCard
      title="Clear all data"
      description="Delete all areas, activities, and tracking history"
      tourTarget="clear-data"
      warning={
        <>
          This action cannot be undone. Type <Word /> to confirm.
        </>
      }
      action="Clear all data"
      runningLabel="Clearing..."
      fallbackError="Failed to clear data. Please try again."
      run={async () => {
        await clear();
        return 'All data cleared successfully.';
      }}
    />
  );
}

export function DeleteAccountCard({ remove }: { remove(): Promise<void> }) {
  return (
    <DangerCard
      title="Delete account"
      description="Permanently delete your account and all data"
      warning={
        <>
          This will permanently delete your account, all areas, activities, tracking history, and
          sign you out. This action{' '}
          <span className="font-semibold text-red-600 dark:text-red-400">cannot be undone</span>.
          Type <Word /> to confirm.
        </>
      }
      action="Delete my account"
      runningLabel="Deleting account..."
      fallbackError="Failed to delete account. Please try again."
      run={async () => {
        await remove();
        return undefined;
      }}
    />
  );
}
