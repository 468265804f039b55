import { useId } from 'react';

import { cn } from '@/components/ui/cn';

/** The product mark: a clock face with a tick, on the brand gradient. */
export function LogoMark({ className }: { className?: string }) {
  // Several marks can be on one page; each needs its own gradient id.
  const gradient = useId();
  return (
    <svg
      viewBox="0 0 512 512"
      aria-hidden="true"
      className={cn('size-8 shrink-0', className)}
      focusable="false"
    >
      <defs>
        <linearGradient id={gradient} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#4f93ff" />
          <stop offset="1" stopColor="#5b3fe0" />
        </linearGradient>
      </defs>
      <rect x="16" y="16" width="480" height="480" rx="112" fill={`url(#${gradient})`} />
      <circle
        cx="256"
        cy="268"
        r="152"
        fill="none"
        stroke="#fff"
        strokeWidth="34"
        strokeOpacity="0.35"
      />
      <path
        d="M256 116 A152 152 0 1 1 125 190"
        fill="none"
        stroke="#fff"
        strokeWidth="34"
        strokeLinecap="round"
      />
      <path
        d="M186 196 L256 300 L352 150"
        fill="none"
        stroke="#fff"
        strokeWidth="38"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
      <circle cx="256" cy="300" r="14" fill="#ffd166" />
    </svg>
  );
}

export const PRODUCT_NAME = 'Velmora';
export const PRODUCT_TAGLINE = 'Time Management Platform';
