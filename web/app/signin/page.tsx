import { useState, type FormEvent } from 'react';
import { Link, useNavigate } from 'react-router';

import { AuthCard } from '@/components/auth/auth-card';
import { PasswordField, TextField } from '@/components/auth/auth-fields';
import { SocialButtons } from '@/components/auth/social-buttons';
import {
  hasErrors,
  signInErrorsFrom,
  validateSignIn,
  withoutError,
  type FieldErrorMap,
  type SignInField,
} from '@/components/auth/validation';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { useAuth } from '@/core/auth-provider';

export default function SignInPage() {
  const { login, isLoading, error, clearError } = useAuth();
  const navigate = useNavigate();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [socialError, setSocialError] = useState<string | null>(null);
  const [fieldErrors, setFieldErrors] = useState<FieldErrorMap<SignInField>>({});

  const edit = (field: SignInField, setValue: (value: string) => void) => (value: string) => {
    setValue(value);
    setFieldErrors((errors) => withoutError(errors, field));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    clearError();
    setSocialError(null);
    const errors = validateSignIn(email, password);
    setFieldErrors(errors);
    if (hasErrors(errors)) return;
    try {
      await login(email, password);
      void navigate('/track');
    } catch (failure) {
      const serviceErrors = signInErrorsFrom(failure);
      if (hasErrors(serviceErrors)) {
        setFieldErrors(serviceErrors);
        clearError();
      }
    }
  };

  return (
    <AuthCard
      heading="Sign In"
      subtitle="Welcome back to Velmora"
      social={<SocialButtons mode="signin" onError={setSocialError} />}
      error={hasErrors(fieldErrors) ? null : (error ?? socialError)}
      footerText="Don't have an account?"
      footerLink={{ to: '/signup', label: 'Sign up' }}
    >
      <form noValidate className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
        <TextField
          id="signin-email"
          label="Email"
          type="email"
          autoComplete="email"
          value={email}
          disabled={isLoading}
          error={fieldErrors.email}
          onChange={(e) => edit('email', setEmail)(e.target.value)}
        />
        <PasswordField
          id="signin-password"
          label="Password"
          autoComplete="current-password"
          value={password}
          disabled={isLoading}
          error={fieldErrors.password}
          onChange={(e) => edit('password', setPassword)(e.target.value)}
          below={
            <div className="flex justify-end">
              <Link to="/forgot-password" className="text-sm text-primary hover:underline">
                Forgot password?
              </Link>
            </div>
          }
        />
        <Button type="submit" className="w-full" disabled={isLoading}>
          {isLoading ? (
            <>
              <Spinner />
              Signing In...
            </>
          ) : (
            'Sign In'
          )}
        </Button>
      </form>
    </AuthCard>
  );
}
