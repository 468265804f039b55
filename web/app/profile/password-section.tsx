import { ChevronDown, KeyRound } from 'lucide-react';
import { useEffect, useId, useState, type FormEvent } from 'react';

import { FormErrorBox } from '@/components/account-card/account-card';
import {
  CHANGE_WORDING,
  messageOr,
  serviceFieldErrors,
  validateNewPassword,
} from '@/components/account-card/password-rules';
import { PasswordField } from '@/components/auth/auth-fields';
import { Button } from '@/components/ui/button';
import { cn } from '@/components/ui/cn';
import { Spinner } from '@/components/ui/spinner';
import { apiClient, isSessionExpiredError } from '@/core/api-client';
import type { User } from '@/core/records';

export const PASSWORD_NOTICE_MS = 5_000;

export type PasswordMode = 'change' | 'create';

/** Only an account that says it has no password is offered to create one. */
export function passwordModeOf(user: Pick<User, 'has_password'>): PasswordMode {
  return user.has_password === false ? 'create' : 'change';
}

type Field = 'current' | 'password' | 'confirm';
type Errors = Partial<Record<Field, string>>;

export function validatePasswordForm(
  mode: PasswordMode,
  current: string,
  password: string,
  confirm: string,
): Errors {
  const errors: Errors = {};
  if (mode === 'change' && current === '') errors.current = 'Current password is required';
  const rest = validateNewPassword(password, confirm, CHANGE_WORDING);
  if (rest.password) errors.password = rest.password;
  if (rest.confirm) errors.confirm = rest.confirm;
  return errors;
}

function serviceErrors(error: unknown): Errors {
  const found = serviceFieldErrors(error, [
    'current_password',
    'new_password',
    'new_password_confirm',
  ] as const);
  const errors: Errors = {};
  if (found.current_password) errors.current = found.current_password;
  if (found.new_password) errors.password = found.new_password;
  if (found.new_password_confirm) errors.confirm = found.new_password_confirm;
  return errors;
}

interface PasswordFormProps {
  mode: PasswordMode;
  onDone(message: string): Promise<void> | void;
}

function PasswordForm({ mode, onDone }: PasswordFormProps) {
  const [current, setCurrent] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [errors, setErrors] = useState<Errors>({});
  const [error, setError] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  const id = useId();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (running) return;
    setError(null);
    const found = validatePasswordForm(mode, current, password, confirm);
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    setRunning(true);
    try {
      if (mode === 'change') await apiClient.changePassword(current, password, confirm);
      else await apiClient.setPassword(password, confirm);
      setCurrent('');
      setPassword('');
      setConfirm('');
      await onDone(
        mode === 'change'
          ? 'Password changed successfully!'
          : 'Password set successfully! You can now sign in with your email and password.',
      );
    } catch (failure) {
      if (isSessionExpiredError(failure)) return;
      const fields = serviceErrors(failure);
      // A refusal of the current password while creating one has no field to sit under.
      if (mode === 'create') delete fields.current;
      if (Object.keys(fields).length > 0) setErrors(fields);
      else setError(messageOr(failure, 'An error occurred. Please try again.'));
    } finally {
      setRunning(false);
    }
  };

  const edit = (field: Field, set: (value: string) => void) => (value: string) => {
    set(value);
    setErrors((all) => ({ ...all, [field]: undefined }));
  };

  return (
    <form noValidate className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
      <FormErrorBox message={error} />
      {mode === 'change' ? (
        <PasswordField
          id={`${id}-current`}
          label="Current Password"
          autoComplete="current-password"
          placeholder="Enter current password"
          value={current}
          disabled={running}
          error={errors.current}
          onChange={(e) => edit('current', setCurrent)(e.target.value)}
        />
      ) : null}
      <PasswordField
        id={`${id}-new`}
        label="New Password"
        autoComplete="new-password"
        placeholder="Enter new password"
        value={password}
        disabled={running}
        error={errors.password}
        onChange={(e) => edit('password', setPassword)(e.target.value)}
        below={
          errors.password ? null : (
            <p className="text-xs text-muted-foreground">Must be at least 8 characters</p>
          )
        }
      />
      <PasswordField
        id={`${id}-confirm`}
        label="Confirm New Password"
        autoComplete="new-password"
        placeholder="Confirm new password"
        value={confirm}
        disabled={running}
        error={errors.confirm}
        onChange={(e) => edit('confirm', setConfirm)(e.target.value)}
      />
      <Button type="submit" className="self-start" disabled={running}>
        {running ? (
          <>
            <Spinner />
            {mode === 'change' ? 'Changing Password...' : 'Setting Password...'}
          </>
        ) : mode === 'change' ? (
          'Change Password'
        ) : (
          'Set Password'
        )}
      </Button>
    </form>
  );
}

interface PasswordSectionProps {
  user: User;
  /** Reads the profile again after a password was created, so the section turns to "Change". */
  reloadProfile(): Promise<unknown>;
}

export function PasswordSection({ user, reloadProfile }: PasswordSectionProps) {
  const mode = passwordModeOf(user);
  const [open, setOpen] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const panelId = useId();

  useEffect(() => {
    if (notice === null) return;
    const timer = window.setTimeout(() => setNotice(null), PASSWORD_NOTICE_MS);
    return () => window.clearTimeout(timer);
  }, [notice]);

  const title = mode === 'create' ? 'Create password' : 'Change password';

  const done = async (message: string) => {
    setNotice(message);
    if (mode !== 'create') return;
    try {
      await reloadProfile();
    } catch (error) {
      if (!isSessionExpiredError(error)) console.error('Failed to refresh profile:', error);
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <button
        type="button"
        aria-expanded={open}
        aria-controls={panelId}
        onClick={() => setOpen((value) => !value)}
        className="-mx-2 flex items-center gap-3 rounded-lg px-2 py-1 text-left outline-none hover:bg-muted/60 focus-visible:ring-[3px] focus-visible:ring-ring/45"
      >
        <KeyRound className="size-4 text-muted-foreground" aria-hidden="true" />
        <span className="flex-1 text-sm font-medium text-foreground">{title}</span>
        <ChevronDown
          aria-hidden="true"
          className={cn('size-4 text-muted-foreground transition-transform', open && 'rotate-180')}
        />
      </button>
      {notice ? (
        <p role="status" className="text-sm text-green-700 dark:text-green-400">
          {notice}
        </p>
      ) : null}
      {open ? (
        <div id={panelId}>
          {/* A new form when the mode flips, so nothing typed for one kind lingers in the other. */}
          <PasswordForm key={mode} mode={mode} onDone={done} />
        </div>
      ) : null}
    </div>
  );
}
