import { Menu } from 'lucide-react';
import { Link } from 'react-router';

import { useTheme } from '@/components/theme/theme-provider';
import { Button } from '@/components/ui/button';
import { Label } from '@/components/ui/input';
import { Sheet, SheetContent, SheetHeader, SheetTitle, SheetTrigger } from '@/components/ui/sheet';
import { Switch } from '@/components/ui/switch';

/** The narrow window's menu of signed-out pages: the theme and the way in. */
export function MenuSheet({
  open,
  onOpenChange,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}) {
  const { resolvedTheme, setTheme } = useTheme();
  return (
    <Sheet open={open} onOpenChange={onOpenChange}>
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
          <Button asChild variant="outline" onClick={() => onOpenChange(false)}>
            <Link to="/signin">Sign In</Link>
          </Button>
          <Button asChild onClick={() => onOpenChange(false)}>
            <Link to="/signup">Sign Up</Link>
          </Button>
        </div>
      </SheetContent>
    </Sheet>
  );
}
