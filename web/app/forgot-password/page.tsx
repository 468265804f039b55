import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Link } from 'react-router';

import { AccountCard, FormErrorBox } from '@/components/account-card/account-card';
import {
  messageOr,
  serviceFieldErrors,
  validateEmail,
} from '@/components/account-card/password-rules';
import { TextField } from '@/components/auth/auth-fields';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { apiClient } from '@/core/api-client';

const backLinkClass = 'text-center text-sm font-medium text-primary hover:underline';

export default function ForgotPasswordPage() {
  const [email, setEmail] = useState('');
  const [emailError, setEmailError] = useState<string | undefined>();
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const [sentTo, setSentTo] = useState<string | null>(null);
  const mounted = useRef(true);

  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    setError(null);
    const invalid = validateEmail(email);
    setEmailError(invalid);
    if (invalid) return;
    setSending(true);
    try {
      await apiClient.forgotPassword(email);
      if (mounted.current) setSentTo(email);
    } catch (failure) {
      if (!mounted.current) return;
      const fields = serviceFieldErrors(failure, ['email'] as const);
      if (fields.email) setEmailError(fields.email);
      else setError(messageOr(failure, 'An error occurred. Please try again.'));
    } finally {
      if (mounted.current) setSending(false);
    }
  };

  if (sentTo !== null) {
    return (
      <AccountCard heading="Check Your Email" subtitle={null}>
        <div role="status" className="flex flex-col gap-3 text-center text-sm text-foreground">
          <p>
            If an account exists with the email{' '}
            <strong className="font-semibold break-all">{sentTo}</strong>, you will receive a
            password reset link shortly.
          </p>
          <p className="text-muted-foreground">
            Please check your inbox and follow the instructions to reset your password.
          </p>
        </div>
        <Button asChild variant="outline" className="w-full">
          <Link to="/signin">Back to Sign In</Link>
        </Button>
      </AccountCard>
    );
  }

  return (
    <AccountCard heading="Forgot Password" subtitle="Enter your email to receive a reset link">
      <FormErrorBox message={error} />
      <form noValidate className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
        <TextField
          id="forgot-email"
          label="Email"
          type="email"
          autoComplete="email"
          placeholder="you@example.com"
          value={email}
          disabled={sending}
          error={emailError}
          onChange={(e) => {
            setEmail(e.target.value);
            setEmailError(undefined);
          }}
        />
        <Button type="submit" className="w-full" disabled={sending}>
          {sending ? (
            <>
              <Spinner />
              Sending...
            </>
          ) : (
            'Send Reset Link'
          )}
        </Button>
      </form>
      <Link to="/signin" className={backLinkClass}>
        Back to Sign In
      </Link>
    </AccountCard>
  );
}
