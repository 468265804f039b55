import type { ReactNode } from 'react';
import { NavLink } from 'react-router';

import { PageContainer, PageHeader } from '@/components/page-header/page-header';
import { cn } from '@/components/ui/cn';
import { useAuth } from '@/core/auth-provider';
import { usesAreas } from '@/core/records';

function Tab({ to, testId, children }: { to: string; testId: string; children: ReactNode }) {
  return (
    <NavLink
      to={to}
      data-testid={testId}
      className={({ isActive }) =>
        cn(
          '-mb-px border-b-2 px-1 pb-2.5 text-sm font-medium transition-colors',
          isActive
            ? 'border-primary text-foreground'
            : 'border-transparent text-muted-foreground hover:text-foreground',
        )
      }
    >
      {children}
    </NavLink>
  );
}

/**
 * The settings frame shared by the activities and areas screens: the header and the
 * tab row, "Life Areas" only for a user who works with areas.
 */
export function SettingsFrame({ children }: { children: ReactNode }) {
  const { user } = useAuth();
  const withAreas = usesAreas(user);
  return (
    <PageContainer>
      <PageHeader
        title="Settings"
        description={withAreas ? 'Manage your life areas and activities' : 'Manage your activities'}
      />
      <nav aria-label="Settings" className="-mt-2 flex gap-6 border-b">
        {withAreas ? (
          <Tab to="/settings/areas" testId="tab-areas">
            Life Areas
          </Tab>
        ) : null}
        <Tab to="/settings/activities" testId="tab-activities">
          Activities
        </Tab>
      </nav>
      {children}
    </PageContainer>
  );
}
