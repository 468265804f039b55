import './ticking-text.css';

import { cn } from '@/components/ui/cn';

/** The text with every digit replaced by 0: as wide as the text in tabular figures. */
export function tickingShape(text: string): string {
  return text.replace(/\d/g, '0');
}

/**
 * A time that changes every second, drawn so the change is laid out on its own instead of with
 * the page around it. The text must use tabular figures (`tabular-nums`).
 */
export function TickingText({ text, className }: { text: string; className?: string }) {
  return (
    <span className={cn('ticking-text', className)} data-shape={tickingShape(text)}>
      <span className="ticking-text-layer">{text}</span>
    </span>
  );
}
