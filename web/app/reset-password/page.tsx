import { CircleCheck } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Link, useNavigate, useParams } from 'react-router';

import { AccountCard, FormErrorBox } from '@/components/account-card/account-card';
import {
  messageOr,
  RESET_WORDING,
  serviceFieldErrors,
  validateNewPassword,
  type NewPasswordErrors,
} from '@/components/account-card/password-rules';
import { PasswordField } from '@/components/auth/auth-fields';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { apiClient } from '@/core/api-client';

export const SIGN_IN_DELAY_MS = 2_000;

export default function ResetPasswordPage() {
  const { token = '' } = useParams();
  const navigate = useNavigate();
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [errors, setErrors] = useState<NewPasswordErrors>({});
  const [error, setError] = useState<string | null>(null);
  const [resetting, setResetting] = useState(false);
  const [done, setDone] = useState(false);
  const mounted = useRef(true);

  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  useEffect(() => {
    if (!done) return;
    const timer = window.setTimeout(() => void navigate('/signin'), SIGN_IN_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [done, navigate]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (resetting) return;
    setError(null);
    const found = validateNewPassword(password, confirm, RESET_WORDING);
    setErrors(found);
    if (found.password || found.confirm) return;
    setResetting(true);
    try {
      await apiClient.resetPassword(token, password, confirm);
      if (mounted.current) setDone(true);
    } catch (failure) {
      if (!mounted.current) return;
      const fields = serviceFieldErrors(failure, ['new_password', 'new_password_confirm'] as const);
      if (fields.new_password || fields.new_password_confirm) {
        setErrors({ password: fields.new_password, confirm: fields.new_password_confirm });
      } else {
        setError(messageOr(failure, 'An error occurred. Please try again.'));
      }
    } finally {
      if (mounted.current) setResetting(false);
    }
  };

  if (done) {
    return (
      <AccountCard heading="Password Reset Successful" subtitle={null}>
        <div role="status" className="flex flex-col items-center gap-3 text-center text-sm">
          <CircleCheck aria-hidden="true" className="size-10 text-green-600 dark:text-green-400" />
          <p className="text-foreground">
            Your password has been successfully reset. Redirecting to sign in...
          </p>
        </div>
        <Button asChild className="w-full">
          <Link to="/signin">Go to Sign In</Link>
        </Button>
      </AccountCard>
    );
  }

  return (
    <AccountCard heading="Reset Your Password" subtitle="Enter your new password below">
      <FormErrorBox message={error} />
      <form noValidate className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
        <PasswordField
          id="reset-password"
          label="New Password"
          autoComplete="new-password"
          placeholder="Enter new password"
          value={password}
          disabled={resetting}
          error={errors.password}
          onChange={(e) => {
            setPassword(e.target.value);
            setErrors((current) => ({ ...current, password: undefined }));
          }}
          below={
            errors.password ? null : (
              <p className="text-xs text-muted-foreground">Must be at least 8 characters</p>
            )
          }
        />
        <PasswordField
          id="reset-password-confirm"
          label="Confirm New Password"
          autoComplete="new-password"
          placeholder="Confirm new password"
          value={confirm}
          disabled={resetting}
          error={errors.confirm}
          onChange={(e) => {
            setConfirm(e.target.value);
            setErrors((current) => ({ ...current, confirm: undefined }));
          }}
        />
        <Button type="submit" className="w-full" disabled={resetting}>
          {resetting ? (
            <>
              <Spinner />
              Resetting Password...
            </>
          ) : (
            'Reset Password'
          )}
        </Button>
      </form>
      <Link to="/signin" className="text-center text-sm font-medium text-primary hover:underline">
        Back to Sign In
      </Link>
    </AccountCard>
  );
}
