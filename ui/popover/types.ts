// The popover view model as the C++ command popover_view returns it.
import type { DeltaKind, MoneyView } from '../shared/display';

export interface PopoverGoal {
  target: string;
  progress: number;
  percent: string;
  reached: boolean;
  remaining: string | null;
  note: string | null;
}

export interface PopoverPayday {
  label: string;
  name: string;
  amount: string;
}

export interface PopoverIncome {
  id: string;
  badge: string;
  name: string;
  ends: string | null;
  mrr: string;
}

export interface PopoverView {
  currency: string;
  mrr: MoneyView;
  arr: MoneyView;
  monthChange: { value: number; text: string; tone: DeltaKind };
  goal: PopoverGoal | null;
  paydays: PopoverPayday[];
  incomes: PopoverIncome[];
}
