import { PlanScreen } from '@/components/plan-view/plan-screen';

export default function WeeklyPage() {
  return <PlanScreen kind="weekly" />;
}
