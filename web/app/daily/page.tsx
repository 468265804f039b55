import { PlanScreen } from '@/components/plan-view/plan-screen';

export default function DailyPage() {
  return <PlanScreen kind="daily" />;
}
