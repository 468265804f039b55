import { Menu } from 'lucide-react';
import { useState } from 'react';
import { Link } from 'react-router';

import { LogoMark, PRODUCT_NAME, PRODUCT_TAGLINE } from '@/components/brand/logo';
import { lazyPart, useLazyPart, usePrefetchWhenIdle } from '@/components/lazy-part';
import { ThemeToggle } from '@/components/theme/theme-toggle';
import { Button } from '@/components/ui/button';
import { useAuth } from '@/core/auth-provider';

function Brand({ to }: { to: string }) {
  return (
    <Link
      to={to}
      className="flex items-center gap-2.5 rounded-lg outline-none focus-visible:ring-[3px] focus-visible:ring-ring/45"
    >
      <LogoMark className="size-8" />
      <span className="flex flex-col leading-none">
        <span className="text-[15px] font-semibold tracking-tight">{PRODUCT_NAME}</span>
        <span className="mt-1 text-[11px] text-muted-foreground">{PRODUCT_TAGLINE}</span>
      </span>
    </Link>
  );
}

/** The sheet and its kit open only on a click; they are fetched when the browser is idle. */
const menuSheetPart = lazyPart(() => import('./menu-sheet'));
const PREFETCHED = [menuSheetPart];

function MenuButton() {
  const [open, setOpen] = useState(false);
  const sheet = useLazyPart(menuSheetPart, open);
  usePrefetchWhenIdle(PREFETCHED);
  if (sheet) return <sheet.MenuSheet open={open} onOpenChange={setOpen} />;
  // Stands in with the same face until the sheet has arrived.
  return (
    <Button
      variant="ghost"
      size="icon"
      aria-label="Open menu"
      aria-haspopup="dialog"
      aria-expanded={false}
      className="sm:hidden"
      onClick={() => setOpen(true)}
    >
      <Menu aria-hidden="true" />
    </Button>
  );
}

/**
 * The top bar of signed-out pages. Signed in, the sidebar takes its place; while a sign-in call
 * runs only the brand and the theme toggle remain.
 */
export function SiteHeader() {
  const { isAuthenticated, isLoading } = useAuth();
  if (isAuthenticated) return null;

  return (
    <header className="sticky top-0 z-30 border-b bg-background/80 backdrop-blur-md">
      <div className="mx-auto flex h-16 max-w-6xl items-center gap-3 px-4 sm:px-6">
        <Brand to={isLoading ? '/' : '/signin'} />
        <div className="ml-auto flex items-center gap-1.5">
          <ThemeToggle />
          {isLoading ? null : (
            <>
              <div className="hidden items-center gap-2 sm:flex">
                <Button asChild variant="ghost">
                  <Link to="/signin">Sign In</Link>
                </Button>
                <Button asChild>
                  <Link to="/signup">Sign Up</Link>
                </Button>
              </div>
              <MenuButton />
            </>
          )}
        </div>
      </div>
    </header>
  );
}
