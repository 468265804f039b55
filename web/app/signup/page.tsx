import { useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router';

import { AuthCard } from '@/components/auth/auth-card';
import { PasswordField, TextField } from '@/components/auth/auth-fields';
import { Captcha } from '@/components/auth/captcha';
import { SocialButtons } from '@/components/auth/social-buttons';
import {
  hasErrors,
  signUpErrorsFrom,
  validateSignUp,
  withoutError,
  type FieldErrorMap,
  type SignUpField,
} from '@/components/auth/validation';
import { Button } from '@/components/ui/button';
import { Spinner } from '@/components/ui/spinner';
import { useAuth } from '@/core/auth-provider';
import { deviceTimeZone, namedZoneOrUtc } from '@/core/calendar';

declare global {
  interface Window {
    /** The page-analytics function, when its script is loaded. */
    gtag?: (...args: unknown[]) => void;
  }
}

export default function SignUpPage() {
  const { signup, isLoading, error, clearError } = useAuth();
  const navigate = useNavigate();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [passwordConfirm, setPasswordConfirm] = useState('');
  const [captchaToken, setCaptchaToken] = useState<string | null>(null);
  const [socialError, setSocialError] = useState<string | null>(null);
  const [fieldErrors, setFieldErrors] = useState<FieldErrorMap<SignUpField>>({});
  const [verification, setVerification] = useState<string | null>(null);

  const edit = (field: SignUpField, setValue: (value: string) => void) => (value: string) => {
    setValue(value);
    setFieldErrors((errors) => withoutError(errors, field));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    clearError();
    setSocialError(null);
    const errors = validateSignUp(email, password, passwordConfirm);
    if (captchaToken === null) {
      setFieldErrors({});
      setVerification('Please complete the verification');
      return;
    }
    setFieldErrors(errors);
    setVerification(null);
    if (hasErrors(errors)) return;
    try {
      await signup(
        email,
        password,
        passwordConfirm,
        captchaToken,
        namedZoneOrUtc(deviceTimeZone()),
      );
      if (typeof window.gtag === 'function') window.gtag('event', 'sign_up', { method: 'email' });
      void navigate('/onboarding');
    } catch (failure) {
      const serviceErrors = signUpErrorsFrom(failure);
      if (hasErrors(serviceErrors.fields) || serviceErrors.verification !== undefined) {
        setFieldErrors(serviceErrors.fields);
        setVerification(serviceErrors.verification ?? null);
        clearError();
      }
    }
  };

  const showErrorBox = !hasErrors(fieldErrors) && verification === null;

  return (
    <AuthCard
      heading="Create Account"
      subtitle="Join Velmora to organize your life"
      social={<SocialButtons mode="signup" onError={setSocialError} />}
      error={showErrorBox ? (error ?? socialError) : null}
      footerText="Already have an account?"
      footerLink={{ to: '/signin', label: 'Sign in' }}
    >
      <form noValidate className="flex flex-col gap-4" onSubmit={(e) => void submit(e)}>
        <TextField
          id="signup-email"
          label="Email"
          type="email"
          autoComplete="email"
          value={email}
          disabled={isLoading}
          error={fieldErrors.email}
          onChange={(e) => edit('email', setEmail)(e.target.value)}
        />
        <PasswordField
          id="signup-password"
          label="Password"
          autoComplete="new-password"
          value={password}
          disabled={isLoading}
          error={fieldErrors.password}
          onChange={(e) => edit('password', setPassword)(e.target.value)}
        />
        <PasswordField
          id="signup-password-confirm"
          label="Confirm Password"
          autoComplete="new-password"
          value={passwordConfirm}
          disabled={isLoading}
          error={fieldErrors.passwordConfirm}
          onChange={(e) => edit('passwordConfirm', setPasswordConfirm)(e.target.value)}
        />
        <Captcha
          onToken={(token) => {
            setCaptchaToken(token);
            setVerification(null);
          }}
          onExpire={() => {
            setCaptchaToken(null);
            setVerification('Verification expired. Please verify again.');
          }}
          onError={() => {
            setCaptchaToken(null);
            setVerification('Verification failed. Please try again.');
          }}
        />
        {verification ? (
          <p role="alert" className="text-sm text-red-600 dark:text-red-400">
            {verification}
          </p>
        ) : null}
        <Button type="submit" className="w-full" disabled={isLoading}>
          {isLoading ? (
            <>
              <Spinner />
              Creating Account...
            </>
          ) : (
            'Create Account'
          )}
        </Button>
      </form>
    </AuthCard>
  );
}
