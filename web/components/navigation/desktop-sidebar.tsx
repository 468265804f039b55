import { LogOut, Moon, Sun } from 'lucide-react';
import { memo, type ReactNode } from 'react';
import { Link, useLocation } from 'react-router';

import { LogoMark } from '@/components/brand/logo';
import { useTheme } from '@/components/theme/theme-provider';
import { useSteppedMotion } from '@/components/track/stepped-motion';
import { cn } from '@/components/ui/cn';
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from '@/components/ui/tooltip';
import { useAuth } from '@/core/auth-provider';

import { isNavItemActive, NAV_ITEMS } from './nav-items';
import { useSidebarVisible } from './use-sidebar-visible';

const TOOLTIP_DELAY_MS = 300;

/** The running timer's dot on "Track"; it pings in steps in the desktop app. */
function TrackingDot() {
  const motion = useSteppedMotion(true);
  return (
    <span
      data-testid="tracking-dot"
      aria-hidden="true"
      className={cn('absolute top-1.5 right-1.5 flex size-2.5', motion.className)}
      style={motion.style}
    >
      <span className="absolute inline-flex size-full animate-ping rounded-full bg-red-500/70" />
      <span className="relative inline-flex size-2.5 rounded-full border-2 border-card bg-red-500" />
    </span>
  );
}

const railButton =
  'relative flex size-10 cursor-pointer items-center justify-center rounded-xl text-muted-foreground transition-[color,background-color] duration-150 outline-none hover:bg-muted hover:text-foreground focus-visible:ring-[3px] focus-visible:ring-ring/45';

function RailTooltip({ label, children }: { label: string; children: ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side="right" sideOffset={10}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

/**
 * The signed-in navigation: a 56-pixel rail fixed to the left edge. `isTracking` lights the
 * running dot on "Track".
 */
export function DesktopSidebar({ isTracking = false }: { isTracking?: boolean }) {
  const visible = useSidebarVisible();
  const { pathname } = useLocation();
  const { logout } = useAuth();
  const { resolvedTheme, setTheme } = useTheme();

  if (!visible) return null;
  return (
    <SidebarRail
      pathname={pathname}
      isTracking={isTracking}
      dark={resolvedTheme === 'dark'}
      setTheme={setTheme}
      logout={logout}
    />
  );
}

interface SidebarRailProps {
  pathname: string;
  isTracking: boolean;
  dark: boolean;
  setTheme: (choice: 'light' | 'dark') => void;
  logout: () => Promise<void>;
}

// The rail and its tooltips draw again only when what they show changes: every answer the
// session and the running timer load at start-up changes their providers, and each would
// otherwise redraw every button, tooltip and icon here.
const SidebarRail = memo(function SidebarRail({
  pathname,
  isTracking,
  dark,
  setTheme,
  logout,
}: SidebarRailProps) {
  return (
    <TooltipProvider delayDuration={TOOLTIP_DELAY_MS}>
      <aside
        data-testid="desktop-sidebar"
        className="fixed inset-y-0 left-0 z-40 flex w-14 flex-col items-center border-r bg-card/95 py-3 backdrop-blur-sm dark:bg-card/80"
      >
        <Link
          to="/track"
          aria-label="Velmora"
          className="mb-4 rounded-xl outline-none focus-visible:ring-[3px] focus-visible:ring-ring/45"
        >
          <LogoMark className="size-9 drop-shadow-sm transition-transform duration-200 hover:scale-105" />
        </Link>

        <nav aria-label="Main" className="flex flex-col items-center gap-1.5">
          {NAV_ITEMS.map((item) => {
            const active = isNavItemActive(item, pathname);
            const Icon = item.icon;
            return (
              <RailTooltip key={item.href} label={item.label}>
                <Link
                  to={item.href}
                  aria-label={item.label}
                  aria-current={active ? 'page' : undefined}
                  data-active={active || undefined}
                  className={cn(
                    railButton,
                    active &&
                      'bg-accent text-accent-foreground hover:bg-accent hover:text-accent-foreground',
                  )}
                >
                  {active ? (
                    <span
                      aria-hidden="true"
                      className="absolute top-2 -left-2 h-6 w-[3px] rounded-r-full bg-primary"
                    />
                  ) : null}
                  <Icon className="size-5" strokeWidth={active ? 2.25 : 1.9} aria-hidden="true" />
                  {item.href === '/track' && isTracking ? <TrackingDot /> : null}
                </Link>
              </RailTooltip>
            );
          })}
        </nav>

        <div className="mt-auto flex flex-col items-center gap-1.5">
          <RailTooltip label="Theme">
            <button
              type="button"
              aria-label="Theme"
              className={railButton}
              onClick={() => setTheme(dark ? 'light' : 'dark')}
            >
              {dark ? (
                <Sun className="size-5" strokeWidth={1.9} aria-hidden="true" />
              ) : (
                <Moon className="size-5" strokeWidth={1.9} aria-hidden="true" />
              )}
            </button>
          </RailTooltip>
          <RailTooltip label="Sign Out">
            <button
              type="button"
              aria-label="Sign Out"
              className={cn(railButton, 'hover:bg-destructive/10 hover:text-destructive')}
              onClick={() => void logout()}
            >
              <LogOut className="size-5" strokeWidth={1.9} aria-hidden="true" />
            </button>
          </RailTooltip>
        </div>
      </aside>
    </TooltipProvider>
  );
});
