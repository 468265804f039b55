import { Bell, Check, ChevronDown, Plus, Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useSearchParams } from 'react-router';

import { GuidedTour, type TourStep } from '@/components/guided-tour/guided-tour';
import { PageContainer, PageHeader } from '@/components/page-header/page-header';
import { useToast } from '@/components/toast/toast-provider';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
} from '@/components/ui/alert-dialog';
import { Badge } from '@/components/ui/badge';
import { Button } from '@/components/ui/button';
import { Calendar } from '@/components/ui/calendar';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '@/components/ui/card';
import { Checkbox } from '@/components/ui/checkbox';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DialogTrigger,
} from '@/components/ui/dialog';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from '@/components/ui/dropdown-menu';
import { Input, Label } from '@/components/ui/input';
import { Popover, PopoverContent, PopoverTrigger } from '@/components/ui/popover';
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from '@/components/ui/select';
import { Slider } from '@/components/ui/slider';
import { Spinner } from '@/components/ui/spinner';
import { Switch } from '@/components/ui/switch';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '@/components/ui/tabs';
import { SimpleTooltip } from '@/components/ui/tooltip';

const TOUR_STEPS: TourStep[] = [
  {
    id: 'buttons',
    target: '[data-tour="buttons"]',
    title: 'Buttons',
    body: 'Every action in the app uses one of these. The primary one is for the main action of a screen.',
  },
  {
    id: 'fields',
    target: '[data-tour="fields"]',
    title: 'Fields',
    body: 'Inputs, choices and toggles share one height, one border and one focus ring.',
    passClicks: true,
  },
  {
    id: 'nowhere',
    title: 'No target',
    body: 'A step without a target dims the whole page and centres its card.',
    nextLabel: 'Finish',
  },
];

// A tour that runs on top of an open dialog, as the activity form's does.
const DIALOG_TOUR_STEPS: TourStep[] = [
  {
    id: 'dialog-name',
    target: '[data-tour="dialog-name"]',
    title: 'Name it',
    body: 'Steps can point into a dialog; the dialog stays open while the tour runs.',
  },
  { id: 'dialog-done', title: 'Done', body: 'That is all.', nextLabel: 'Finish' },
];

/** Opens the named part of the gallery at start (?open=dialog|alert|toasts|tour|dialog-tour). */
function useOpenAtStart(): string | null {
  const [params] = useSearchParams();
  return params.get('open');
}

export function Gallery() {
  const open = useOpenAtStart();
  const { showToast } = useToast();
  const [dialogOpen, setDialogOpen] = useState(open === 'dialog' || open === 'dialog-tour');
  const [dialogTour, setDialogTour] = useState(open === 'dialog-tour');
  const [alertOpen, setAlertOpen] = useState(open === 'alert');
  const [tour, setTour] = useState(open === 'tour');
  const [date, setDate] = useState<Date | undefined>(new Date(2026, 11, 15));

  useEffect(() => {
    if (open !== 'toasts') return;
    showToast('Activity "Reading" created', 'success');
    showToast('Timer switched to Deep work');
    showToast('Failed to save the area. Please try again.', 'error');
  }, [open, showToast]);

  return (
    <PageContainer>
      <PageHeader title="UI kit" description="Every primitive in both themes">
        <Button variant="outline" size="sm" onClick={() => setTour(true)}>
          Start tour
        </Button>
      </PageHeader>

      <div className="grid gap-6 lg:grid-cols-2">
        <Card data-tour="buttons">
          <CardHeader>
            <CardTitle>Buttons</CardTitle>
            <CardDescription>Variants and sizes</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-wrap items-center gap-2">
            <Button>
              <Plus /> New activity
            </Button>
            <Button variant="secondary">Secondary</Button>
            <Button variant="outline">Outline</Button>
            <Button variant="ghost">Ghost</Button>
            <Button variant="destructive">
              <Trash2 /> Delete
            </Button>
            <Button variant="link">Link</Button>
            <Button size="sm">Small</Button>
            <Button size="lg">Large</Button>
            <SimpleTooltip label="Notifications">
              <Button size="icon" variant="outline" aria-label="Notifications">
                <Bell />
              </Button>
            </SimpleTooltip>
            <Button disabled>
              <Spinner /> Saving...
            </Button>
          </CardContent>
        </Card>

        <Card data-tour="fields">
          <CardHeader>
            <CardTitle>Fields</CardTitle>
            <CardDescription>Text, choice and toggles</CardDescription>
          </CardHeader>
          <CardContent className="grid gap-4">
            <div className="grid gap-2">
              <Label htmlFor="kit-name">Name</Label>
              <Input id="kit-name" placeholder="Deep work" />
            </div>
            <Select defaultValue="week">
              <SelectTrigger aria-label="Period">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="day">Day</SelectItem>
                <SelectItem value="week">Week</SelectItem>
                <SelectItem value="month">Month</SelectItem>
              </SelectContent>
            </Select>
            <div className="flex flex-wrap items-center gap-6">
              <Label>
                <Switch defaultChecked /> Use areas
              </Label>
              <Label>
                <Checkbox defaultChecked /> Trackable
              </Label>
              <Label>
                <Checkbox /> Archived
              </Label>
            </div>
            <Slider defaultValue={[60]} aria-label="Share" />
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>Tabs and badges</CardTitle>
          </CardHeader>
          <CardContent className="grid gap-4">
            <Tabs defaultValue="tiles">
              <TabsList>
                <TabsTrigger value="tiles">Tiles</TabsTrigger>
                <TabsTrigger value="tree">Tree</TabsTrigger>
                <TabsTrigger value="areas">By Area</TabsTrigger>
              </TabsList>
              <TabsContent value="tiles" className="pt-3 text-sm text-muted-foreground">
                The tiles view.
              </TabsContent>
              <TabsContent value="tree" className="pt-3 text-sm text-muted-foreground">
                The tree view.
              </TabsContent>
              <TabsContent value="areas" className="pt-3 text-sm text-muted-foreground">
                The areas view.
              </TabsContent>
            </Tabs>
            <div className="flex flex-wrap gap-2">
              <Badge>Default</Badge>
              <Badge variant="secondary">Secondary</Badge>
              <Badge variant="outline">Outline</Badge>
              <Badge variant="success">
                <Check /> On track
              </Badge>
              <Badge variant="warning">Behind</Badge>
              <Badge variant="destructive">Over</Badge>
            </div>
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>Overlays</CardTitle>
            <CardDescription>Dialogs, menus, popovers, toasts</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-wrap gap-2">
            <Dialog open={dialogOpen} onOpenChange={setDialogOpen}>
              <DialogTrigger asChild>
                <Button variant="outline">Dialog</Button>
              </DialogTrigger>
              <DialogContent>
                <DialogHeader>
                  <DialogTitle>Edit activity</DialogTitle>
                  <DialogDescription>
                    Change the name and the colour of an activity.
                  </DialogDescription>
                </DialogHeader>
                <div className="grid gap-2">
                  <Label htmlFor="kit-dialog-name">Name</Label>
                  <Input id="kit-dialog-name" data-tour="dialog-name" defaultValue="Reading" />
                </div>
                <DialogFooter>
                  <Button variant="outline" onClick={() => setDialogOpen(false)}>
                    Cancel
                  </Button>
                  <Button onClick={() => setDialogOpen(false)}>Save</Button>
                </DialogFooter>
              </DialogContent>
            </Dialog>
            <AlertDialog open={alertOpen} onOpenChange={setAlertOpen}>
              <AlertDialogTrigger asChild>
                <Button variant="outline">Alert dialog</Button>
              </AlertDialogTrigger>
              <AlertDialogContent>
                <AlertDialogHeader>
                  <AlertDialogTitle>Delete this area?</AlertDialogTitle>
                  <AlertDialogDescription>
                    Its activities stay; their shares of this area are removed.
                  </AlertDialogDescription>
                </AlertDialogHeader>
                <AlertDialogFooter>
                  <AlertDialogCancel>Cancel</AlertDialogCancel>
                  <AlertDialogAction destructive>Delete</AlertDialogAction>
                </AlertDialogFooter>
              </AlertDialogContent>
            </AlertDialog>
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <Button variant="outline">
                  Menu <ChevronDown />
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="start">
                <DropdownMenuLabel>Activity</DropdownMenuLabel>
                <DropdownMenuItem>Edit</DropdownMenuItem>
                <DropdownMenuItem>Add child</DropdownMenuItem>
                <DropdownMenuSeparator />
                <DropdownMenuItem destructive>Delete</DropdownMenuItem>
              </DropdownMenuContent>
            </DropdownMenu>
            <Popover>
              <PopoverTrigger asChild>
                <Button variant="outline">Popover</Button>
              </PopoverTrigger>
              <PopoverContent className="text-sm">
                A popover holds small forms and pickers.
              </PopoverContent>
            </Popover>
            <Button variant="secondary" onClick={() => showToast('Saved', 'success')}>
              Toast
            </Button>
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle>Calendar</CardTitle>
            <CardDescription>One month, one date</CardDescription>
          </CardHeader>
          <CardContent>
            <Calendar selected={date} onSelect={setDate} defaultMonth={date} />
          </CardContent>
        </Card>
      </div>

      {dialogTour ? (
        <GuidedTour
          steps={DIALOG_TOUR_STEPS}
          dialogStepIds={['dialog-name']}
          onComplete={() => setDialogTour(false)}
        />
      ) : null}
      {tour ? (
        <GuidedTour
          steps={TOUR_STEPS}
          globalOffset={2}
          globalTotal={10}
          onComplete={() => setTour(false)}
        />
      ) : null}
    </PageContainer>
  );
}
