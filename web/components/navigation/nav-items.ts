import { ChartPie, History, Settings, Timer, UserRound, type LucideIcon } from 'lucide-react';

export interface NavItem {
  label: string;
  href: string;
  /** The item is current when the path starts with any of these. */
  prefixes: readonly string[];
  icon: LucideIcon;
}

/** The sections of the signed-in app, in the order the navigation shows them. */
export const NAV_ITEMS: readonly NavItem[] = [
  { label: 'Track', href: '/track', prefixes: ['/track'], icon: Timer },
  { label: 'History', href: '/history', prefixes: ['/history'], icon: History },
  {
    label: 'Statistics',
    href: '/statistics',
    // The plan summaries are part of the statistics section.
    prefixes: ['/statistics', '/daily', '/weekly', '/monthly'],
    icon: ChartPie,
  },
  { label: 'Settings', href: '/settings', prefixes: ['/settings'], icon: Settings },
  { label: 'Profile', href: '/profile', prefixes: ['/profile'], icon: UserRound },
];

export function isNavItemActive(item: NavItem, pathname: string): boolean {
  return item.prefixes.some((prefix) => pathname.startsWith(prefix));
}
