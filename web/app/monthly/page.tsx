import { PlanScreen } from '@/components/plan-view/plan-screen';

export default function MonthlyPage() {
  return <PlanScreen kind="monthly" />;
}
