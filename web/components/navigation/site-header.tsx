import { Menu } from 'lucide-react';
import { useState } from 'react';
import { Link } from 'react-router';

import { LogoMark, PRODUCT_NAME, PRODUCT_TAGLINE } from '@/components/brand/logo';
import { useTheme } from '@/components/theme/theme-provider';
import { ThemeToggle } from '@/components/theme/theme-toggle';
import { Button } from '@/components/ui/button';
import { Label } from '@/components/ui/input';
import { Sheet, SheetContent, SheetHeader, SheetTitle, SheetTrigger } from '@/components/ui/sheet';
import { Switch } from '@/components/ui/switch';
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

function MenuSheet() {
  const [open, setOpen] = useState(false);
  const { resolvedTheme, setTheme } = useTheme();
  return (
    <Sheet open={open} onOpenChange={setOpen}>
      <SheetTrigger asChild>
        <Button variant="ghost" size="icon" aria-label="Open menu" className="sm:hidden">
          <Menu aria-hidden="true" />
        </Button>
      </SheetTrigger>
      <SheetContent closeLabel="Close menu" aria-describedby={undefined}>
        <SheetHeader>
          <SheetTitle>Menu</SheetTitle>
        </SheetHeader>
        <div className="flex items-center justify-between rounded-xl border px-3 py-2.5">
          <Label htmlFor="menu-theme-switch">Theme</Label>
          <Switch
            id="menu-theme-switch"
            checked={resolvedTheme === 'dark'}
            onCheckedChange={(dark) => setTheme(dark ? 'dark' : 'light')}
          />
        </div>
        <div className="flex flex-col gap-2">
          <Button asChild variant="outline" onClick={() => setOpen(false)}>
            <Link to="/signin">Sign In</Link>
          </Button>
          <Button asChild onClick={() => setOpen(false)}>
            <Link to="/signup">Sign Up</Link>
          </Button>
        </div>
      </SheetContent>
    </Sheet>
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
              <MenuSheet />
            </>
          )}
        </div>
      </div>
    </header>
  );
}
