import type { ReactNode } from 'react';
import { useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';

import { IdleThresholdSelect, useIdleDetectionAvailable } from '@/components/desktop-presence';
import { firstTourAddress } from '@/components/guided-tour/onboarding-chain';
import { isOnboardingTour } from '@/components/guided-tour/tour-address';
import { isHostPresent } from '@/components/host-bridge';
import { PageContainer, PageHeader } from '@/components/page-header/page-header';
import { useResendVerification } from '@/components/resend-verification/resend-verification-provider';
import type { ThemeChoice } from '@/components/theme/theme';
import { useTheme } from '@/components/theme/theme-provider';
import { useTimeTracking } from '@/components/time-tracking';
import { useReducedAnimations } from '@/components/track/reduced-animations';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Checkbox } from '@/components/ui/checkbox';
import { cn } from '@/components/ui/cn';
import { Spinner } from '@/components/ui/spinner';
import { apiClient, isSessionExpiredError } from '@/core/api-client';
import { useAuth } from '@/core/auth-provider';
import { dataStore } from '@/core/data-store';
import { usesAreas, type User } from '@/core/records';

import { ClearDataCard, DeleteAccountCard } from './danger-cards';
import { PasswordSection } from './password-section';
import { ProfileTour } from './profile-tour';
import { StartAtLoginSwitch } from './start-at-login-switch';
import { TimezoneSection } from './timezone-section';
import { useProfileAnswers } from './use-profile-answers';

function Row({
  title,
  description,
  children,
  htmlFor,
}: {
  title: string;
  description?: ReactNode;
  children?: ReactNode;
  htmlFor?: string;
}) {
  const Title = htmlFor ? 'label' : 'h2';
  return (
    <div className="flex flex-col gap-3 px-5 py-4 sm:flex-row sm:items-center sm:justify-between">
      <div className="flex min-w-0 flex-col gap-0.5">
        <Title htmlFor={htmlFor} className="text-sm font-medium text-foreground">
          {title}
        </Title>
        {description ? <div className="text-sm text-muted-foreground">{description}</div> : null}
      </div>
      {children ? <div className="flex shrink-0 items-center gap-2">{children}</div> : null}
    </div>
  );
}

function EmailRow({ user }: { user: User }) {
  const { resendLoading, resendCooldown, canResend, resendVerificationEmail } =
    useResendVerification();
  return (
    <Row
      title="Email address"
      description={<span className="break-all text-foreground">{user.email}</span>}
    >
      {user.is_email_verified ? (
        <Badge
          data-testid="email-badge"
          className="border-transparent bg-green-100 text-green-800 dark:bg-green-900/40 dark:text-green-200"
        >
          Verified
        </Badge>
      ) : (
        <>
          <Badge
            data-testid="email-badge"
            className="border-transparent bg-yellow-100 text-yellow-800 dark:bg-yellow-900/40 dark:text-yellow-200"
          >
            Unverified
          </Badge>
          <Button
            size="sm"
            variant="outline"
            disabled={!canResend}
            onClick={() => void resendVerificationEmail(user.email)}
          >
            {resendLoading ? <Spinner /> : null}
            {resendCooldown > 0 ? `${resendCooldown}s` : 'Resend verification'}
          </Button>
        </>
      )}
    </Row>
  );
}

const THEMES: { value: ThemeChoice; label: string }[] = [
  { value: 'system', label: 'System' },
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];

function ThemeButtons() {
  const { theme, setTheme } = useTheme();
  return (
    <div role="group" aria-label="Theme" className="inline-flex rounded-lg border p-0.5">
      {THEMES.map(({ value, label }) => (
        <button
          key={value}
          type="button"
          aria-pressed={theme === value}
          onClick={() => setTheme(value)}
          className={cn(
            'rounded-md px-3 py-1 text-sm font-medium outline-none focus-visible:ring-[3px] focus-visible:ring-ring/45',
            theme === value
              ? 'bg-primary text-primary-foreground'
              : 'text-muted-foreground hover:bg-muted hover:text-foreground',
          )}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

function ProfileScreen({ user }: { user: User }) {
  const { socialAccount, logout } = useAuth();
  const tracking = useTimeTracking();
  const navigate = useNavigate();
  const [searchParams] = useSearchParams();
  const store = useProfileAnswers();
  const reduced = useReducedAnimations();
  const [areasSaving, setAreasSaving] = useState(false);
  const [restarting, setRestarting] = useState(false);
  const withAreas = usesAreas(user);
  const idleDetection = useIdleDetectionAvailable();

  const toggleAreas = async () => {
    if (areasSaving) return;
    setAreasSaving(true);
    try {
      const { stored } = await store(() => apiClient.updateProfile({ use_areas: !withAreas }));
      // Every screen reloads its lists with or without areas.
      if (stored) dataStore.clearCache();
    } catch (error) {
      if (!isSessionExpiredError(error)) console.error('Failed to update use_areas:', error);
    } finally {
      setAreasSaving(false);
    }
  };

  const restartTour = async () => {
    if (restarting) return;
    setRestarting(true);
    try {
      const { user: answer, stored } = await store(() =>
        apiClient.updateProfile({
          onboarding_completed: false,
          activity_form_tour_completed: false,
        }),
      );
      if (stored) void navigate(firstTourAddress(usesAreas(answer)));
    } catch (error) {
      if (!isSessionExpiredError(error)) console.error('Failed to restart tour:', error);
    } finally {
      setRestarting(false);
    }
  };

  return (
    <>
      <div className="flex flex-col divide-y rounded-2xl border bg-card shadow-sm">
        <EmailRow user={user} />
        {socialAccount ? (
          <Row
            title="Sign-in method"
            description={
              <>
                {socialAccount.provider.charAt(0).toUpperCase() + socialAccount.provider.slice(1)} ·{' '}
                {socialAccount.name}
              </>
            }
          />
        ) : null}
        <Row title="Timezone">
          <TimezoneSection
            user={user}
            save={(timezone) => store(() => apiClient.updateProfile({ timezone }))}
          />
        </Row>
        <Row
          title="Use life areas"
          htmlFor="profile-use-areas"
          description="Organize activities into life areas (work, health, etc.) with percentage-based assignments. Disable for simpler tracking without areas."
        >
          <Checkbox
            id="profile-use-areas"
            checked={withAreas}
            disabled={areasSaving}
            onCheckedChange={() => void toggleAreas()}
          />
        </Row>
        <div className="px-5 py-4">
          <PasswordSection user={user} reloadProfile={() => store(() => apiClient.getProfile())} />
        </div>
        <Row
          title="Battery saver"
          htmlFor="profile-battery-saver"
          description="Reduces animations to save battery. This setting is stored on this device only."
        >
          <Checkbox
            id="profile-battery-saver"
            checked={reduced.isReduced}
            onCheckedChange={reduced.toggle}
          />
        </Row>
        <Row title="Theme" description="Stored on this device only.">
          <ThemeButtons />
        </Row>
        {isHostPresent() ? (
          <Row
            title="Start at login"
            htmlFor="profile-start-at-login"
            description="Open Velmora when you log in to this computer."
          >
            <StartAtLoginSwitch id="profile-start-at-login" />
          </Row>
        ) : null}
        {idleDetection ? (
          <Row
            title="Ask about time away"
            htmlFor="profile-idle-threshold"
            description="When you come back to a running timer after this long without using the computer, choose what happens to the time away. Stored on this device only."
          >
            <IdleThresholdSelect id="profile-idle-threshold" />
          </Row>
        ) : null}
        <Row title="Restart onboarding tour" description="Go through the guided tour again">
          <Button
            variant="outline"
            size="sm"
            disabled={restarting}
            onClick={() => void restartTour()}
          >
            {restarting ? <Spinner /> : null}
            Restart tour
          </Button>
        </Row>
      </div>
      <ClearDataCard
        clear={async () => {
          await apiClient.clearAllData();
          dataStore.clearCache();
          void tracking.refreshCurrentTracking();
        }}
      />
      <DeleteAccountCard
        remove={async () => {
          await apiClient.deleteAccount();
          await logout();
        }}
      />
      <Button
        variant="outline"
        className="w-full border-red-300 text-red-600 hover:bg-red-50 hover:text-red-700 dark:border-red-900/70 dark:text-red-400 dark:hover:bg-red-950/30"
        onClick={() => void logout()}
      >
        Sign Out
      </Button>
      {isOnboardingTour(searchParams) ? <ProfileTour /> : null}
    </>
  );
}

export default function ProfilePage() {
  const { user } = useAuth();
  return (
    <PageContainer className="max-w-3xl">
      <PageHeader title="Profile" description="View and manage your account information" />
      {user ? (
        <ProfileScreen user={user} />
      ) : (
        <div
          role="status"
          className="flex items-center justify-center gap-2 py-16 text-sm text-muted-foreground"
        >
          <Spinner />
          Loading...
        </div>
      )}
    </PageContainer>
  );
}
