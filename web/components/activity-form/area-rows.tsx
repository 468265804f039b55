import { Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';

import { Button } from '@/components/ui/button';
import { Input } from '@/components/ui/input';
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from '@/components/ui/select';
import { DEFAULT_ITEM_COLOR, type Area } from '@/core/records';

import { maxShare, parsePercentage } from './area-split';
import { AreaSplitEditor } from './area-split-editor';
import type { AssignmentRow } from './form-model';

/**
 * A share typed by hand. While the field has focus it keeps the text as typed (so clearing it
 * and typing "70" gives 70); each whole number is handed on as it is typed, text that is no
 * whole number is flagged and never handed on, and leaving the field shows the row's share
 * again (an empty field counts as 0 and becomes 1).
 */
function PercentField({
  value,
  count,
  label,
  onValue,
}: {
  value: number;
  count: number;
  label: string;
  onValue: (value: number) => void;
}) {
  const [text, setText] = useState<string | null>(null);
  const parsed = text === null ? value : parsePercentage(text);
  const invalid = text !== null && parsed === null;
  const capped = text !== null && parsed !== null && parsed > maxShare(count);
  return (
    <div className="flex flex-col gap-1">
      <div className="relative w-24">
        <Input
          inputMode="numeric"
          aria-label={label}
          aria-invalid={invalid || undefined}
          value={text ?? String(value)}
          onFocus={() => setText(String(value))}
          onChange={(event) => {
            const next = event.target.value;
            setText(next);
            const number = parsePercentage(next);
            if (number !== null && next.trim() !== '') onValue(number);
          }}
          onBlur={() => {
            if (text !== null && text.trim() === '') onValue(0);
            setText(null);
          }}
          className="pr-7 tabular-nums"
        />
        <span className="pointer-events-none absolute top-1/2 right-2.5 -translate-y-1/2 text-sm text-muted-foreground">
          %
        </span>
      </div>
      {invalid ? (
        <span className="text-xs text-destructive" role="alert">
          Enter a whole number from 1 to {maxShare(count)}
        </span>
      ) : capped ? (
        <span className="text-xs text-muted-foreground" data-slot="percentage-cap">
          At most {maxShare(count)}%: every other area keeps 1%
        </span>
      ) : null}
    </div>
  );
}

export interface AreaRowsProps {
  rows: readonly AssignmentRow[];
  areas: readonly Area[];
  error: string | null;
  onAdd: () => void;
  onRemove: (key: number) => void;
  onArea: (key: number, areaId: number) => void;
  onPercentage: (key: number, typed: number) => void;
  onSplit: (percentages: number[]) => void;
}

/** The area rows of the trackable section, with "Add Area" and the split editor. */
export function AreaRows({
  rows,
  areas,
  error,
  onAdd,
  onRemove,
  onArea,
  onPercentage,
  onSplit,
}: AreaRowsProps) {
  const complete = rows.length > 0 && rows.every((row) => row.area_id !== null);
  return (
    <div className="flex flex-col gap-3">
      <Button
        type="button"
        variant="outline"
        size="sm"
        className="self-start"
        disabled={rows.length >= areas.length}
        onClick={onAdd}
      >
        <Plus className="size-4" aria-hidden="true" />
        Add Area
      </Button>
      {rows.length === 0 ? (
        <p className={error ? 'text-sm text-destructive' : 'text-sm text-muted-foreground'}>
          {error ?? 'No area assignments yet.'}
        </p>
      ) : (
        <ul className="flex flex-col gap-2" data-slot="area-rows">
          {rows.map((row, index) => {
            const taken = new Set(
              rows.filter((other) => other.key !== row.key).map((other) => other.area_id),
            );
            const offered = areas.filter((area) => !taken.has(area.id));
            return (
              <li key={row.key} className="flex items-start gap-2" data-slot="area-row">
                <Select
                  value={row.area_id === null ? undefined : String(row.area_id)}
                  onValueChange={(value) => onArea(row.key, Number(value))}
                >
                  <SelectTrigger className="min-w-0 flex-1" aria-label={`Area ${index + 1}`}>
                    <SelectValue placeholder="Select area..." />
                  </SelectTrigger>
                  <SelectContent>
                    {offered.map((area) => (
                      <SelectItem key={area.id} value={String(area.id)}>
                        <span className="flex items-center gap-2">
                          <span
                            aria-hidden="true"
                            className="size-2.5 shrink-0 rounded-full"
                            style={{ background: area.color ?? DEFAULT_ITEM_COLOR }}
                          />
                          {area.name}
                        </span>
                      </SelectItem>
                    ))}
                  </SelectContent>
                </Select>
                <PercentField
                  value={row.percentage}
                  count={rows.length}
                  label={`Percentage of area ${index + 1}`}
                  onValue={(value) => onPercentage(row.key, value)}
                />
                <Button
                  type="button"
                  variant="ghost"
                  size="icon"
                  aria-label={`Remove area ${index + 1}`}
                  onClick={() => onRemove(row.key)}
                >
                  <Trash2 className="size-4" aria-hidden="true" />
                </Button>
              </li>
            );
          })}
        </ul>
      )}
      {complete ? (
        <AreaSplitEditor
          rows={rows.map((row) => ({ area_id: row.area_id as number, percentage: row.percentage }))}
          areas={areas}
          onCommit={onSplit}
        />
      ) : null}
    </div>
  );
}
